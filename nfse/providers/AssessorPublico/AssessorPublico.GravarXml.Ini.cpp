// Part of the unit AssessorPublico.GravarXml: the INI form of an AssessorPublico invoice.
//
// Value forms: texts on one line (a line break becomes a blank, see TNFSeWClass::TextoIni)
// without blanks at their ends, integers in decimal, amounts and dates in the library's
// fixed Brazilian profile (an absent date is written empty), codes through the
// provider's conversions and the model's.

#include "AssessorPublico.GravarXml.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Width of the item number in the section names. GerarINIListaServico passes it both to the size
// check and to the naming, and the two must agree; three digits count up to 999.
constexpr int kDigitosItens = 3;

// Rows marked for an issued NFS-e: not for an RPS nor for a mirror.
bool SoNfse(const TNFSe& n) { return n.tpXML == txmlNFSe; }

}  // namespace

// ProvedorIni is called before the invoice is read or any section is written, and its result is
// dropped here; the amount and issuer sections ask for it again to convert codes. Only txmlRPS
// takes the RPS form. A mirror therefore goes through GerarIniNfse, yet without the rows guarded
// by SoNfse.
std::string TNFSeW_AssessorPublico::GerarIni() {
  ProvedorIni();
  const TNFSe& n = NFSeIni();
  TMemIniFile ini;
  if (n.tpXML == txmlRPS)
    GerarIniRps(ini);
  else
    GerarIniNfse(ini);
  return TextoDoIni(ini);
}

// Writes the sections common to all kinds, since GerarIniNfse starts by calling it too. That is
// why the section writers below test the invoice's kind themselves and cannot assume an RPS.
void TNFSeW_AssessorPublico::GerarIniRps(TMemIniFile& AINIRec) {
  GerarINIIdentificacaoNFSe(AINIRec);
  GerarINIIdentificacaoRps(AINIRec);
  GerarINIDadosServico(AINIRec);
  GerarINIDadosValores(AINIRec);
  GerarINIDadosTomador(AINIRec);
  GerarINIListaServico(AINIRec);
}

// The NFS-e form is the RPS form plus cancellation and issuer. A new section meant for both kinds
// belongs in GerarIniRps; one added here would be absent from an RPS.
void TNFSeW_AssessorPublico::GerarIniNfse(TMemIniFile& AINIRec) {
  GerarIniRps(AINIRec);
  GerarINIInformacoesCancelamento(AINIRec);
  GerarINIDadosPrestador(AINIRec);
}

void TNFSeW_AssessorPublico::GerarINIIdentificacaoNFSe(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  TSecaoIni s(*this, AINIRec, "IdentificacaoNFSe");
  // The marker has two values only, so a mirror is written as "NFSE" as well.
  s.Texto("TipoXML", n.tpXML == txmlRPS ? "RPS" : "NFSE").TextoAparado("NumeroLote", n.NumeroLote);
  // Link, number, status and verification code are left out for an RPS but written for a mirror,
  // because this test excludes only txmlRPS, while SoNfse would exclude both.
  if (n.tpXML == txmlRPS) return;
  s.TextoAparado("Link", n.Link)
      .TextoAparado("Numero", n.Numero)
      .Texto("StatusNFSe", StatusNFSeToStr(n.SituacaoNfse))
      .TextoAparado("CodigoVerificacao", n.CodigoVerificacao);
}

void TNFSeW_AssessorPublico::GerarINIIdentificacaoRps(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  TSecaoIni s(*this, AINIRec, "IdentificacaoRps");
  // The issue moment keeps its time of day, while due date and competence are written as dates
  // alone.
  s.TextoAparado("Numero", n.IdentificacaoRps.Numero)
      .DataHoraOuVazio("DataEmissao", n.DataEmissao)
      .Inteiro("Situacao", n.Situacao)
      .DataOuVazio("Vencimento", n.Vencimento);
  if (SoNfse(n))
    s.TextoAparado("OutrasInformacoes", n.OutrasInformacoes).DataOuVazio("Competencia", n.Competencia);
}

void TNFSeW_AssessorPublico::GerarINIDadosServico(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const TDadosServico& sv = n.Servico;
  TSecaoIni s(*this, AINIRec, "Servico");
  // The two municipality codes have different types: CodigoMunicipio is text and
  // MunicipioIncidencia an integer. GerarXml compares them to tell whether the service was
  // rendered outside the municipality.
  s.TextoAparado("CodigoMunicipio", sv.CodigoMunicipio)
      .Inteiro("MunicipioIncidencia", sv.MunicipioIncidencia)
      .Texto("LocalPrestacao", LocalPrestacaoToStr(sv.LocalPrestacao))
      .TextoAparado("UFPrestacao", sv.UFPrestacao)
      .TextoAparado("CodigoCnae", sv.CodigoCnae)
      .TextoAparado("Discriminacao", sv.Discriminacao);
  if (SoNfse(n))
    s.TextoAparado("ItemListaServico", sv.ItemListaServico).TextoAparado("xItemListaServico", sv.xItemListaServico);
}

void TNFSeW_AssessorPublico::GerarINIDadosValores(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const TValores& v = n.Servico.Valores;
  TSecaoIni s(*this, AINIRec, "Valores");
  // valorOutrasRetencoes, written here for each kind, and OutrasRetencoes, written below for an
  // NFS-e only, are two separate fields of the model. The withholding code comes from the
  // provider's own conversion.
  s.Texto("ISSRetido", ProvedorIni().SituacaoTributariaToStr(v.IssRetido))
      .Valor("Aliquota", v.Aliquota)
      .Valor("ValorDeducoes", v.ValorDeducoes)
      .Valor("valorOutrasRetencoes", v.valorOutrasRetencoes)
      .Valor("ValorIssRetido", v.ValorIssRetido)
      .Valor("ValorPis", v.ValorPis)
      .Valor("ValorCofins", v.ValorCofins)
      .Valor("ValorInss", v.ValorInss)
      .Valor("ValorIr", v.ValorIr)
      .Valor("ValorCsll", v.ValorCsll);
  // An RPS or a mirror gets no calculation base, service total or ISS amount here; their prices
  // and quantities are found in the item sections.
  if (SoNfse(n))
    s.Valor("BaseCalculo", v.BaseCalculo)
        .Valor("ValorServicos", v.ValorServicos)
        .Valor("ValorIss", v.ValorIss)
        .Valor("OutrasRetencoes", v.OutrasRetencoes);
}

void TNFSeW_AssessorPublico::GerarINIDadosTomador(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const TDadosTomador& t = n.Tomador;
  TSecaoIni s(*this, AINIRec, "Tomador");
  s.TextoAparado("CNPJCPF", t.IdentificacaoTomador.CpfCnpj)
      .TextoAparado("InscricaoEstadual", t.IdentificacaoTomador.InscricaoEstadual)
      .TextoAparado("RazaoSocial", t.RazaoSocial)
      .TextoAparado("NomeFantasia", t.NomeFantasia)
      .TextoAparado("CodigoMunicipio", t.Endereco.CodigoMunicipio)
      .TextoAparado("Bairro", t.Endereco.Bairro)
      .TextoAparado("CEP", t.Endereco.CEP)
      .TextoAparado("TipoLogradouro", t.Endereco.TipoLogradouro)
      .TextoAparado("Logradouro", t.Endereco.Endereco)
      .TextoAparado("Complemento", t.Endereco.Complemento)
      .TextoAparado("Numero", t.Endereco.Numero)
      .TextoAparado("Email", t.Contato.Email);
  // Municipal registration, municipality name and state are added for an issued NFS-e only. The
  // municipality code above goes out for all kinds.
  if (SoNfse(n))
    s.TextoAparado("InscricaoMunicipal", t.IdentificacaoTomador.InscricaoMunicipal)
        .TextoAparado("xMunicipio", t.Endereco.xMunicipio)
        .TextoAparado("UF", t.Endereco.UF);
}

void TNFSeW_AssessorPublico::GerarINIListaServico(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const auto& itens = n.Servico.ItemServico;
  // The count is checked with the same width that names the sections, and before the first item
  // section is written. An empty list writes no section.
  VerificarTamanhoListaIni("Itens", itens.Count(), kDigitosItens);
  for (int i = 0; i < itens.Count(); ++i) {
    const TItemServicoCollectionItem& it = *itens.Items(i);
    // Numbering starts at 1, so the item at index 0 gets number 1. A new section object per pass
    // keeps the rows of each item in a section of its own.
    TSecaoIni s(*this, AINIRec, NomeSecaoIni("Itens", i + 1, kDigitosItens));
    s.TextoAparado("Descricao", it.Descricao)
        .Valor("ValorUnitario", it.ValorUnitario)
        .Valor("Quantidade", it.Quantidade)
        .Valor("DescontoIncondicionado", it.DescontoIncondicionado);
    if (SoNfse(n)) s.TextoAparado("CodServico", it.CodServ);
  }
}

void TNFSeW_AssessorPublico::GerarINIInformacoesCancelamento(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  // The section is written when there is a cancellation moment or a reason that is not blank. A
  // DataHora of 0 counts as absent: with 0 and a reason of two blanks nothing is written, while 0
  // with a real reason gives the section with an empty DataHora. The justification plays no part
  // in the test.
  if (!(n.NfseCancelamento.DataHora > 0 || !Trim(n.MotivoCancelamento).empty())) return;
  TSecaoIni(*this, AINIRec, "NFSeCancelamento")
      .DataHoraOuVazio("DataHora", n.NfseCancelamento.DataHora)
      .TextoAparado("MotivoCancelamento", n.MotivoCancelamento)
      .TextoAparado("JustificativaCancelamento", n.JustificativaCancelamento);
}

void TNFSeW_AssessorPublico::GerarINIDadosPrestador(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const TDadosPrestador& pr = n.Prestador;
  // The Simples Nacional option is a field of the invoice, not of the issuer record, though it is
  // written in the issuer's section.
  TSecaoIni(*this, AINIRec, "DadosPrestador")
      .Texto("OptanteSN", ProvedorIni().SimNaoToStr(n.OptanteSimplesNacional))
      .TextoAparado("RazaoSocial", pr.RazaoSocial)
      .TextoAparado("NomeFantasia", pr.NomeFantasia)
      .TextoAparado("CNPJ", pr.IdentificacaoPrestador.CpfCnpj)
      .TextoAparado("InscricaoMunicipal", pr.IdentificacaoPrestador.InscricaoMunicipal)
      .TextoAparado("Logradouro", pr.Endereco.Endereco)
      .TextoAparado("Numero", pr.Endereco.Numero)
      .TextoAparado("Bairro", pr.Endereco.Bairro)
      .TextoAparado("CodigoMunicipio", pr.Endereco.CodigoMunicipio)
      .TextoAparado("xMunicipio", pr.Endereco.xMunicipio)
      .TextoAparado("UF", pr.Endereco.UF)
      .TextoAparado("CEP", pr.Endereco.CEP);
}

}  // namespace vexa
