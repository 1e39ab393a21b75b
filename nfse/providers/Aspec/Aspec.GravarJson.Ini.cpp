// Part of the unit Aspec.GravarJson: the INI form of an Aspec invoice.
//
// Value forms: texts on one line (a line break becomes the family's break text, see
// TNFSeWClass::TextoIni) without blanks at their ends, amounts and dates in the
// library's fixed Brazilian profile (an absent RPS date is written empty), codes through
// the provider's conversions and the model's.

#include "Aspec.GravarJson.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"

namespace vexa {

// Builds the whole INI in a local object and returns it as text, so nothing is kept between calls.
// Only txmlRPS selects the RPS form; any other tpXML takes the NFS-e form. The section methods
// called by both forms read tpXML again to decide which keys to write, so it must not change
// during the call.
std::string TNFSeW_Aspec::GerarIni() {
  ProvedorIni();
  TMemIniFile ini;
  if (NFSeIni().tpXML == txmlRPS)
    GerarIniRps(ini);
  else
    GerarIniNfse(ini);
  return TextoDoIni(ini);
}

// Unlike the RPS form, this one has the cancellation section and describes the issuer in full
// under "DadosPrestador". The sections it shares with GerarIniRps come from the same methods, so a
// change in one of those affects both forms.
void TNFSeW_Aspec::GerarIniNfse(TMemIniFile& AINIRec) {
  GerarINIIdentificacaoNFSe(AINIRec);
  GerarINIInformacoesCancelamento(AINIRec);
  GerarINIDadosPrestador(AINIRec);
  GerarINIDadosTomador(AINIRec);
  GerarINIIdentificacaoRps(AINIRec);
  GerarINIDadosServico(AINIRec);
  GerarINIDadosValores(AINIRec);
}

// The issuer goes into a "Prestador" section that carries its tax number alone, not into
// "DadosPrestador", and no cancellation section is written.
void TNFSeW_Aspec::GerarIniRps(TMemIniFile& AINIRec) {
  GerarINIIdentificacaoNFSe(AINIRec);
  GerarINIIdentificacaoPrestador(AINIRec);
  GerarINIDadosTomador(AINIRec);
  GerarINIIdentificacaoRps(AINIRec);
  GerarINIDadosServico(AINIRec);
  GerarINIDadosValores(AINIRec);
}

void TNFSeW_Aspec::GerarINIIdentificacaoNFSe(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  TSecaoIni s(*this, AINIRec, "IdentificacaoNFSe");
  // An RPS has only the type mark in this section: the early return keeps out the number,
  // verification code, link, credit and status, which are written for the NFS-e form.
  if (n.tpXML == txmlRPS) {
    s.Texto("TipoXML", "RPS");
    return;
  }
  s.Texto("TipoXML", "NFSE")
      .TextoAparado("Numero", n.Numero)
      .TextoAparado("CodigoVerificacao", n.CodigoVerificacao)
      .TextoAparado("Link", n.Link)
      .Valor("ValorCredito", n.ValorCredito)
      .Texto("StatusNFSe", StatusNFSeToStr(n.SituacaoNfse));
}

void TNFSeW_Aspec::GerarINIInformacoesCancelamento(TMemIniFile& AINIRec) {
  const std::string& motivo = NFSeIni().MotivoCancelamento;
  // Without a reason the section object is never created. The test looks at the text before
  // trimming, so a reason made only of blanks still reaches the section.
  if (!motivo.empty()) TSecaoIni(*this, AINIRec, "NFSeCancelamento").TextoAparado("MotivoCancelamento", motivo);
}

void TNFSeW_Aspec::GerarINIDadosPrestador(TMemIniFile& AINIRec) {
  const TDadosPrestador& p = NFSeIni().Prestador;
  // The unnamed section object lives until the end of the full statement, which is what lets the
  // whole chain of calls run on it.
  TSecaoIni(*this, AINIRec, "DadosPrestador")
      .TextoAparado("RazaoSocial", p.RazaoSocial)
      .TextoAparado("NomeFantasia", p.NomeFantasia)
      .TextoAparado("CNPJ", p.IdentificacaoPrestador.CpfCnpj)
      .TextoAparado("InscricaoMunicipal", p.IdentificacaoPrestador.InscricaoMunicipal)
      .TextoAparado("Logradouro", p.Endereco.Endereco)
      .TextoAparado("Numero", p.Endereco.Numero)
      .TextoAparado("Complemento", p.Endereco.Complemento)
      .TextoAparado("Bairro", p.Endereco.Bairro)
      .TextoAparado("CodigoMunicipio", p.Endereco.CodigoMunicipio)
      .TextoAparado("xMunicipio", p.Endereco.xMunicipio)
      .TextoAparado("UF", p.Endereco.UF)
      .TextoAparado("CEP", p.Endereco.CEP)
      .TextoAparado("Telefone", p.Contato.Telefone)
      .TextoAparado("Email", p.Contato.Email);
}

void TNFSeW_Aspec::GerarINIIdentificacaoPrestador(TMemIniFile& AINIRec) {
  // The key is "CNPJ" whatever the number is: an issuer identified by an eleven-digit CPF has it
  // written here too.
  TSecaoIni(*this, AINIRec, "Prestador").TextoAparado("CNPJ", NFSeIni().Prestador.IdentificacaoPrestador.CpfCnpj);
}

void TNFSeW_Aspec::GerarINIDadosTomador(TMemIniFile& AINIRec) {
  const TDadosTomador& t = NFSeIni().Tomador;
  // The customer's tax number uses the key "CNPJCPF", unlike the issuer's "CNPJ". The country code
  // goes through Inteiro because it is a number in the model, while the municipality code is text.
  TSecaoIni(*this, AINIRec, "Tomador")
      .TextoAparado("CNPJCPF", t.IdentificacaoTomador.CpfCnpj)
      .TextoAparado("InscricaoMunicipal", t.IdentificacaoTomador.InscricaoMunicipal)
      .TextoAparado("InscricaoEstadual", t.IdentificacaoTomador.InscricaoEstadual)
      .TextoAparado("RazaoSocial", t.RazaoSocial)
      .TextoAparado("NomeFantasia", t.NomeFantasia)
      .TextoAparado("CodigoMunicipio", t.Endereco.CodigoMunicipio)
      .TextoAparado("Bairro", t.Endereco.Bairro)
      .TextoAparado("Logradouro", t.Endereco.Endereco)
      .TextoAparado("Numero", t.Endereco.Numero)
      .TextoAparado("Complemento", t.Endereco.Complemento)
      .Inteiro("CodigoPais", t.Endereco.CodigoPais)
      .TextoAparado("Telefone", t.Contato.Telefone)
      .TextoAparado("Email", t.Contato.Email);
}

void TNFSeW_Aspec::GerarINIIdentificacaoRps(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  TSecaoIni s(*this, AINIRec, "IdentificacaoRps");
  // Number, series and issue date are common to both forms, so they are written before the type is
  // tested.
  s.TextoAparado("Numero", n.IdentificacaoRps.Numero)
      .TextoAparado("Serie", n.IdentificacaoRps.Serie)
      .DataHoraOuVazio("DataEmissaoRps", n.DataEmissaoRps);
  // Everything below belongs to the NFS-e alone; an RPS ends with the three keys above.
  if (n.tpXML != txmlNFSe) return;
  // A Competencia of 0 or less counts as not filled in and is replaced by the current date.
  // Writing the same note on two different days can therefore give two different values, whereas
  // an absent RPS date above stays empty.
  s.Texto("NaturezaOperacao", NaturezaOperacaoToStr(n.NaturezaOperacao))
      .TextoAparado("SeriePrestacao", n.SeriePrestacao)
      .TextoAparado("OutrasInformacoes", n.OutrasInformacoes)
      .Data("Competencia", n.Competencia > 0 ? n.Competencia : Agora());
}

void TNFSeW_Aspec::GerarINIDadosServico(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const TDadosServico& sv = n.Servico;
  TSecaoIni s(*this, AINIRec, "Servico");
  s.TextoAparado("ItemListaServico", sv.ItemListaServico)
      .TextoAparado("xItemListaServico", sv.xItemListaServico)
      .TextoAparado("Discriminacao", sv.Discriminacao)
      .TextoAparado("CodigoTributacaoMunicipio", sv.CodigoTributacaoMunicipio)
      .TextoAparado("CodigoCnae", sv.CodigoCnae);
  // The service's municipality code is left out of an RPS; the other service keys are the same in
  // both forms.
  if (n.tpXML == txmlNFSe) s.TextoAparado("CodigoMunicipio", sv.CodigoMunicipio);
}

void TNFSeW_Aspec::GerarINIDadosValores(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const TValores& v = n.Servico.Valores;
  TSecaoIni s(*this, AINIRec, "Valores");
  // ISSRetido is a code, not an amount: the provider converts it, so its text follows that
  // provider's table. The remaining keys are written as values straight from the model, with no
  // total recalculated here.
  s.Valor("Aliquota", v.Aliquota)
      .Texto("ISSRetido", ProvedorIni().SituacaoTributariaToStr(v.IssRetido))
      .Valor("ValorServicos", v.ValorServicos)
      .Valor("ValorDeducoes", v.ValorDeducoes)
      .Valor("DescontoCondicionado", v.DescontoCondicionado)
      .Valor("DescontoIncondicionado", v.DescontoIncondicionado)
      .Valor("BaseCalculo", v.BaseCalculo)
      .Valor("ValorCofins", v.ValorCofins)
      .Valor("ValorCsll", v.ValorCsll)
      .Valor("ValorInss", v.ValorInss)
      .Valor("ValorIr", v.ValorIr)
      .Valor("ValorPis", v.ValorPis);
  // These three amounts appear only for an NFS-e, added to the same section through the same
  // object.
  if (n.tpXML == txmlNFSe)
    s.Valor("OutrasRetencoes", v.OutrasRetencoes).Valor("ValorIss", v.ValorIss).Valor("ValorTotalTributos", v.ValorTotalTributos);
}

}  // namespace vexa
