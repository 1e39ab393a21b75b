// Part of the unit Agili.GravarXml: the INI form of an Agili invoice.
//
// Value forms: texts as they are held (a line break becomes the provider's line-break
// text), integers in decimal, amounts and the issue date in the library's fixed
// Brazilian profile, codes through the provider's conversions.

#include "Agili.GravarXml.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"

namespace vexa {

namespace {

// Three digits can number the items from 1 to 999. The size check and the section names both take
// this width and must keep agreeing.
constexpr int kDigitosItens = 3;

}  // namespace

// Picks one of two layouts by tpXML, fills an INI held in memory and returns it as text. The
// provider returned by the first call is not kept, since the section methods ask for it again when
// they need its conversions.
std::string TNFSeW_Agili::GerarIni() {
  ProvedorIni();
  const TNFSe& n = NFSeIni();
  TMemIniFile ini;
  // Any value other than txmlRPS takes the NFS-e layout, the same test that chooses between "RPS"
  // and "NFSE" for the key "TipoXML".
  if (n.tpXML == txmlRPS)
    GerarIniRps(ini);
  else
    GerarIniNfse(ini);
  return TextoDoIni(ini);
}

// The order of the calls is the order in which the sections are written. This layout has the
// intermediary and the construction work, which GerarIniNfse does not write, and lacks
// "OrgaoGerador" and "DadosPrestador".
void TNFSeW_Agili::GerarIniRps(TMemIniFile& AINIRec) {
  GerarINIIdentificacaoNFSe(AINIRec);
  GerarINIIdentificacaoPrestador(AINIRec);
  GerarINIIdentificacaoRps(AINIRec);
  GerarINIDadosTomador(AINIRec);
  GerarINIDadosIntermediario(AINIRec);
  GerarINIConstrucaoCivil(AINIRec);
  GerarINIDadosServico(AINIRec);
  GerarINIDadosValores(AINIRec);
  GerarINIListaServico(AINIRec);
}

// The issuer fills two sections here: "DadosPrestador" with name, address and contact, and
// "Prestador" with tax regime and registrations. The items come before the service and its
// amounts, the reverse of the RPS layout.
void TNFSeW_Agili::GerarIniNfse(TMemIniFile& AINIRec) {
  GerarINIIdentificacaoNFSe(AINIRec);
  GerarINIIdentificacaoOrgaoGerador(AINIRec);
  GerarINIDadosPrestador(AINIRec);
  GerarINIIdentificacaoPrestador(AINIRec);
  GerarINIIdentificacaoRps(AINIRec);
  GerarINIDadosTomador(AINIRec);
  GerarINIListaServico(AINIRec);
  GerarINIDadosServico(AINIRec);
  GerarINIDadosValores(AINIRec);
}

void TNFSeW_Agili::GerarINIIdentificacaoNFSe(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  // The section object has a name because keys are added to it under conditions. Where one chain
  // of calls writes everything, an unnamed object is enough: it lives until the end of that
  // statement.
  TSecaoIni s(*this, AINIRec, "IdentificacaoNFSe");
  s.Texto("TipoXML", n.tpXML == txmlRPS ? "RPS" : "NFSE");
  // The key is left out altogether when no NFS-e is replaced, instead of being written empty.
  if (!n.NfseSubstituida.empty()) s.Texto("NfseSubstituida", n.NfseSubstituida);
  // The number, verification code, status and cancellation reason below belong to an issued NFS-e,
  // so an RPS ends here.
  if (n.tpXML != txmlNFSe) return;
  s.Texto("Numero", n.Numero)
      .Texto("CodigoVerificacao", n.CodigoVerificacao)
      .Texto("StatusNFSe", StatusNFSeToStr(n.SituacaoNfse))
      .Texto("MotivoCancelamento", n.MotivoCancelamento);
}

// The regime and the two option flags are taken from the invoice itself, not from its Prestador
// record, and pass through the provider because their codes are the provider's own.
void TNFSeW_Agili::GerarINIIdentificacaoPrestador(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const TNFSe& n = NFSeIni();
  TSecaoIni(*this, AINIRec, "Prestador")
      .Texto("Regime", p.RegimeEspecialTributacaoToStr(n.RegimeEspecialTributacao))
      .Texto("OptanteSN", p.SimNaoToStr(n.OptanteSimplesNacional))
      .Texto("OptanteMEISimei", p.SimNaoToStr(n.OptanteMEISimei))
      .Texto("CNPJ", n.Prestador.IdentificacaoPrestador.CpfCnpj)
      .Texto("InscricaoMunicipal", n.Prestador.IdentificacaoPrestador.InscricaoMunicipal);
}

// "OutrasInformacoes" and the issue date are fields of the whole invoice that the INI keeps in
// this section, so code reading it back must look for them here.
void TNFSeW_Agili::GerarINIIdentificacaoRps(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  TSecaoIni(*this, AINIRec, "IdentificacaoRps")
      .Texto("OutrasInformacoes", n.OutrasInformacoes)
      .Texto("Numero", n.IdentificacaoRps.Numero)
      .Texto("Serie", n.IdentificacaoRps.Serie)
      .Texto("Tipo", ProvedorIni().TipoRPSToStr(n.IdentificacaoRps.Tipo))
      .DataHora("DataEmissao", n.DataEmissao);
}

// One key, "CNPJCPF", holds the taker's document whether it is a company or a person. The country
// code is written as an integer, while the municipality code goes through Texto like the other
// address fields.
void TNFSeW_Agili::GerarINIDadosTomador(TMemIniFile& AINIRec) {
  const TDadosTomador& t = NFSeIni().Tomador;
  TSecaoIni(*this, AINIRec, "Tomador")
      .Texto("CNPJCPF", t.IdentificacaoTomador.CpfCnpj)
      .Texto("InscricaoMunicipal", t.IdentificacaoTomador.InscricaoMunicipal)
      .Texto("InscricaoEstadual", t.IdentificacaoTomador.InscricaoEstadual)
      .Texto("RazaoSocial", t.RazaoSocial)
      .Texto("TipoLogradouro", t.Endereco.TipoLogradouro)
      .Texto("Logradouro", t.Endereco.Endereco)
      .Texto("Numero", t.Endereco.Numero)
      .Texto("Complemento", t.Endereco.Complemento)
      .Texto("Bairro", t.Endereco.Bairro)
      .Texto("CodigoMunicipio", t.Endereco.CodigoMunicipio)
      .Texto("xMunicipio", t.Endereco.xMunicipio)
      .Texto("UF", t.Endereco.UF)
      .Inteiro("CodigoPais", t.Endereco.CodigoPais)
      .Texto("CEP", t.Endereco.CEP)
      .Texto("xPais", t.Endereco.xPais)
      .Texto("Telefone", t.Contato.Telefone)
      .Texto("Email", t.Contato.Email);
}

void TNFSeW_Agili::GerarINIDadosIntermediario(TMemIniFile& AINIRec) {
  const TDadosIntermediario& i = NFSeIni().Intermediario;
  // The document alone decides: an intermediary with a name but no CpfCnpj gets no section at all.
  if (i.Identificacao.CpfCnpj.empty()) return;
  TSecaoIni(*this, AINIRec, "Intermediario")
      .Texto("CNPJCPF", i.Identificacao.CpfCnpj)
      .Texto("InscricaoMunicipal", i.Identificacao.InscricaoMunicipal)
      .Texto("RazaoSocial", i.RazaoSocial);
}

void TNFSeW_Agili::GerarINIConstrucaoCivil(TMemIniFile& AINIRec) {
  const TDadosConstrucaoCivil& c = NFSeIni().ConstrucaoCivil;
  // The work's code decides for the whole section, so an Art given without a CodigoObra is not
  // written either.
  if (c.CodigoObra.empty()) return;
  TSecaoIni(*this, AINIRec, "ConstrucaoCivil").Texto("CodigoObra", c.CodigoObra).Texto("Art", c.Art);
}

void TNFSeW_Agili::GerarINIDadosServico(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const TNFSe& n = NFSeIni();
  const TDadosServico& sv = n.Servico;
  TSecaoIni s(*this, AINIRec, "Servico");
  s.Texto("CodigoCnae", sv.CodigoCnae)
      .Texto("CodigoTributacaoMunicipio", sv.CodigoTributacaoMunicipio)
      .Texto("ExigibilidadeISS", p.ExigibilidadeISSToStr(sv.ExigibilidadeISS))
      .Inteiro("MunicipioIncidencia", sv.MunicipioIncidencia)
      .Texto("NumeroProcesso", sv.NumeroProcesso)
      .Texto("ResponsavelRetencao", p.ResponsavelRetencaoToStr(sv.ResponsavelRetencao));
  // An RPS carries the municipality of incidence written above but not the place of the service,
  // which is added for an NFS-e alone.
  if (n.tpXML == txmlNFSe) s.Texto("CodigoMunicipio", sv.CodigoMunicipio).Inteiro("CodigoPais", sv.CodigoPais);
}

// The amounts are copied as the invoice holds them and nothing is calculated: "ValorLiquidoNfse"
// is not derived from the services and retentions, so they must be consistent beforehand.
// "ISSRetido" is a code among the amounts and therefore goes through the provider as text.
void TNFSeW_Agili::GerarINIDadosValores(TMemIniFile& AINIRec) {
  const TValores& v = NFSeIni().Servico.Valores;
  TSecaoIni(*this, AINIRec, "Valores")
      .Valor("ValorServicos", v.ValorServicos)
      .Valor("ValorPis", v.ValorPis)
      .Valor("ValorCofins", v.ValorCofins)
      .Valor("ValorInss", v.ValorInss)
      .Valor("ValorIr", v.ValorIr)
      .Valor("ValorCsll", v.ValorCsll)
      .Texto("ISSRetido", ProvedorIni().SituacaoTributariaToStr(v.IssRetido))
      .Valor("valorOutrasRetencoes", v.valorOutrasRetencoes)
      .Valor("DescontoIncondicionado", v.DescontoIncondicionado)
      .Valor("BaseCalculo", v.BaseCalculo)
      .Valor("Aliquota", v.Aliquota)
      .Valor("ValorIss", v.ValorIss)
      .Valor("ValorLiquidoNfse", v.ValorLiquidoNfse);
}

void TNFSeW_Agili::GerarINIListaServico(TMemIniFile& AINIRec) {
  const auto& itens = NFSeIni().Servico.ItemServico;
  // The size is checked before the first item section is written, because a number needing more
  // than three digits would not fit the section name.
  VerificarTamanhoListaIni("Itens", itens.Count(), kDigitosItens);
  for (int i = 0; i < itens.Count(); ++i) {
    const TItemServicoCollectionItem& it = *itens.Items(i);
    // Sections count from 1 while the list counts from 0, so the item at index 0 gets number 1. An
    // empty list writes no item section.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("Itens", i + 1, kDigitosItens))
        .Texto("CodServico", it.CodServ)
        .Texto("Descricao", it.Descricao)
        .Texto("CodigoCnae", it.CodigoCnae)
        .Valor("Quantidade", it.Quantidade)
        .Valor("ValorUnitario", it.ValorUnitario)
        .Valor("DescontoIncondicionado", it.DescontoIncondicionado);
    // The partner receives the same number as its item, which is what links the two when the INI
    // is read.
    GerarINIDadosProfissionalParceiro(AINIRec, it.DadosProfissionalParceiro, i + 1);
  }
}

void TNFSeW_Agili::GerarINIDadosProfissionalParceiro(TMemIniFile& AINIRec,
                                                     const TDadosProfissionalParceiro& DadosParceiro, int Indice) {
  // The two names differ only in the capitals of "INI" and "Ini". C++ tells them apart, so this
  // call goes to the shared method and does not recurse.
  GerarIniDadosProfissionalParceiro(AINIRec, DadosParceiro, Indice);
}

void TNFSeW_Agili::GerarINIIdentificacaoOrgaoGerador(TMemIniFile& AINIRec) {
  const TIdentificacaoOrgaoGerador& o = NFSeIni().OrgaoGerador;
  TSecaoIni(*this, AINIRec, "OrgaoGerador").Texto("CodigoMunicipio", o.CodigoMunicipio).Texto("UF", o.Uf);
}

// The issuer's document and municipal registration are not repeated here;
// GerarINIIdentificacaoPrestador writes them to "Prestador", so the two methods are needed
// together for a complete issuer.
void TNFSeW_Agili::GerarINIDadosPrestador(TMemIniFile& AINIRec) {
  const TDadosPrestador& pr = NFSeIni().Prestador;
  TSecaoIni(*this, AINIRec, "DadosPrestador")
      .Texto("RazaoSocial", pr.RazaoSocial)
      .Texto("NomeFantasia", pr.NomeFantasia)
      .Texto("TipoLogradouro", pr.Endereco.TipoLogradouro)
      .Texto("Logradouro", pr.Endereco.Endereco)
      .Texto("Numero", pr.Endereco.Numero)
      .Texto("Complemento", pr.Endereco.Complemento)
      .Texto("Bairro", pr.Endereco.Bairro)
      .Texto("CodigoMunicipio", pr.Endereco.CodigoMunicipio)
      .Texto("xMunicipio", pr.Endereco.xMunicipio)
      .Texto("UF", pr.Endereco.UF)
      .Inteiro("CodigoPais", pr.Endereco.CodigoPais)
      .Texto("xPais", pr.Endereco.xPais)
      .Texto("CEP", pr.Endereco.CEP)
      .Texto("Telefone", pr.Contato.Telefone)
      .Texto("Email", pr.Contato.Email);
}

}  // namespace vexa
