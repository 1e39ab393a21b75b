// Part of the unit AssessorPublico.LerXml: reading an invoice back from the INI form of
// TNFSeW_AssessorPublico. A section that is present sets every field it carries (a
// missing key gives its default); an absent section leaves its fields alone; items are
// appended. Amounts accept '.' or ',' as decimal mark; dates are read in the library's
// fixed Brazilian profile, and an empty one leaves its field as it is.

#include "AssessorPublico.LerXml.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Width of the number in the item section names: item 1 is looked up as Itens001. It has to match
// the width GerarIni writes, or no item section is found.
constexpr int kDigitosItensLidos = 3;
// The highest number that fits the three digits. GerarIni raises beyond it, so the loop over the
// items has no reason to look further.
constexpr int kUltimoItem = 999;

}  // namespace

bool TNFSeR_AssessorPublico::LerIni() { return LerIniFormaPropria(); }

// tpXML is set before the first section is read because the section readers test it and, for an
// RPS, stop before the keys that only an NFS-e holds. Nothing is derived in this form:
// ValorServicos, ValorIss and the totals keep what the invoice had.
bool TNFSeR_AssessorPublico::LerIniRps(TMemIniFile& AINIRec) {
  tpXML = txmlRPS;
  NFSeIni().tpXML = txmlRPS;
  LerINIIdentificacaoNFSe(AINIRec);
  LerINIIdentificacaoRps(AINIRec);
  LerINIDadosServico(AINIRec);
  LerINIDadosValores(AINIRec);
  LerINIDadosTomador(AINIRec);
  LerINIListaServico(AINIRec);
  return true;
}

// The sections come first and the derived amounts last, since the sums below use what
// LerINIDadosValores has just stored. Moving them up would calculate with the amounts of an
// earlier reading.
bool TNFSeR_AssessorPublico::LerIniNfse(TMemIniFile& AINIRec) {
  tpXML = txmlNFSe;
  TNFSe& n = NFSeIni();
  n.tpXML = txmlNFSe;
  // Read before the identification, whose StatusNFSe defaults to the status in force at that
  // moment. A cancellation found here therefore survives a text without that key, while a
  // StatusNFSe that is present has the last word.
  LerINIInformacoesCancelamento(AINIRec);
  LerINIIdentificacaoNFSe(AINIRec);
  LerINIIdentificacaoRps(AINIRec);
  LerINIDadosPrestador(AINIRec);
  LerINIDadosTomador(AINIRec);
  LerINIDadosServico(AINIRec);
  LerINIDadosValores(AINIRec);
  LerINIListaServico(AINIRec);

  TValores& v = n.Servico.Valores;
  // Replaces the ValorIssRetido read from the text: the whole ISS when it is withheld, 0 when it
  // is normal. Any other situation keeps the figure of the text.
  if (v.IssRetido == stRetencao)
    v.ValorIssRetido = v.ValorIss;
  else if (v.IssRetido == stNormal)
    v.ValorIssRetido = 0;
  // With services of 1000, a conditional discount of 50 and an unconditional one of 30 the total
  // is 920. If the text states no net amount, deductions of 100 and withheld ISS of 20 then give a
  // net of 1000 - (100 + 50 + 30 + 20) = 800.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  // The net amount the text states stands; it is derived only when the text has none.
  const TLeitorSecao valores(AINIRec, "Valores");
  // The test is on the text, not on the amount, so a stated net of 0 counts as declared and is not
  // replaced by the derived one.
  LiquidoDeclarado = !valores.Texto("ValorLiquidoNfse").empty();
  v.ValorLiquidoNfse =
      LiquidoDeclarado
          ? valores.Valor("ValorLiquidoNfse")
          : v.ValorServicos - (v.ValorDeducoes + v.DescontoCondicionado + v.DescontoIncondicionado + v.ValorIssRetido);
  return true;
}

void TNFSeR_AssessorPublico::LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoNFSe");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  n.NumeroLote = s.Texto("NumeroLote");
  // The RPS form takes only the lot number from this section; number, link, status and
  // verification code belong to an issued NFS-e.
  if (tpXML != txmlNFSe) return;
  bool ok = false;
  n.Link = s.Texto("Link");
  n.Numero = s.Texto("Numero");
  n.InfID.ID = n.Numero;
  // Without the key the status stays as it is: a cancellation read before keeps its mark.
  n.SituacaoNfse = StrToStatusNFSe(ok, s.Texto("StatusNFSe", StatusNFSeToStr(n.SituacaoNfse)));
  n.CodigoVerificacao = s.Texto("CodigoVerificacao");
}

void TNFSeR_AssessorPublico::LerINIIdentificacaoRps(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoRps");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  n.IdentificacaoRps.Numero = s.Texto("Numero", "0");
  // The field is handed over as the target, so an empty date keeps the value the invoice already
  // had, unlike the plain assignments around it.
  s.DataSePreenchida("DataEmissao", n.DataEmissao);
  n.Situacao = s.Inteiro("Situacao");
  s.DataSePreenchida("Vencimento", n.Vencimento);
  if (tpXML != txmlNFSe) return;
  n.OutrasInformacoes = RestaurarQuebras(s.Texto("OutrasInformacoes"));
  s.DataSePreenchida("Competencia", n.Competencia);
}

void TNFSeR_AssessorPublico::LerINIDadosServico(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Servico");
  if (!s.Existe()) return;
  TDadosServico& sv = NFSeIni().Servico;
  bool ok = false;
  sv.CodigoMunicipio = s.Texto("CodigoMunicipio");
  sv.MunicipioIncidencia = s.Inteiro("MunicipioIncidencia");
  sv.LocalPrestacao = StrToLocalPrestacao(ok, s.Texto("LocalPrestacao", "1"));
  sv.UFPrestacao = s.Texto("UFPrestacao");
  sv.CodigoCnae = s.Texto("CodigoCnae");
  sv.Discriminacao = RestaurarQuebras(s.Texto("Discriminacao"));
  if (tpXML != txmlNFSe) return;
  sv.ItemListaServico = s.Texto("ItemListaServico");
  sv.xItemListaServico = s.Texto("xItemListaServico");
}

void TNFSeR_AssessorPublico::LerINIDadosValores(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Valores");
  if (!s.Existe()) return;
  TValores& v = NFSeIni().Servico.Valores;
  bool ok = false;
  // "0", the default of a missing key, is no code of the conversion, which would give its
  // first value (ISS withheld): what is not a code reads as ISS not withheld.
  v.IssRetido = ProvedorIni().StrToSituacaoTributaria(ok, s.Texto("ISSRetido", "0"));
  if (!ok) v.IssRetido = stNormal;
  v.Aliquota = s.Valor("Aliquota");
  v.ValorDeducoes = s.Valor("ValorDeducoes");
  v.valorOutrasRetencoes = s.Valor("valorOutrasRetencoes");
  // Provisional in the NFS-e form: LerIniNfse overwrites it after the sections when the ISS is
  // either withheld or normal.
  v.ValorIssRetido = s.Valor("ValorIssRetido");
  v.ValorPis = s.Valor("ValorPis");
  v.ValorCofins = s.Valor("ValorCofins");
  v.ValorInss = s.Valor("ValorInss");
  v.ValorIr = s.Valor("ValorIr");
  v.ValorCsll = s.Valor("ValorCsll");
  if (tpXML != txmlNFSe) return;
  v.BaseCalculo = s.Valor("BaseCalculo");
  v.ValorServicos = s.Valor("ValorServicos");
  v.ValorIss = s.Valor("ValorIss");
  // A different field from valorOutrasRetencoes above, which both forms read. The two keys must
  // not be merged.
  v.OutrasRetencoes = s.Valor("OutrasRetencoes");
  // Not a key of the text but the sum of the five withholdings read above: 6.50 + 30 + 0 + 15 + 10
  // gives 61.50. The RPS form returns earlier and leaves the field alone.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
}

void TNFSeR_AssessorPublico::LerINIDadosTomador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Tomador");
  if (!s.Existe()) return;
  TDadosTomador& t = NFSeIni().Tomador;
  t.IdentificacaoTomador.CpfCnpj = s.Texto("CNPJCPF");
  t.IdentificacaoTomador.InscricaoEstadual = s.Texto("InscricaoEstadual");
  t.RazaoSocial = s.Texto("RazaoSocial");
  t.NomeFantasia = s.Texto("NomeFantasia");
  t.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  t.Endereco.Bairro = s.Texto("Bairro");
  t.Endereco.CEP = s.Texto("CEP");
  t.Endereco.TipoLogradouro = s.Texto("TipoLogradouro");
  t.Endereco.Endereco = s.Texto("Logradouro");
  t.Endereco.Complemento = s.Texto("Complemento");
  t.Endereco.Numero = s.Texto("Numero");
  t.Contato.Email = s.Texto("Email");
  // For an RPS the municipal registration, the municipality's name and the UF keep their earlier
  // values.
  if (tpXML != txmlNFSe) return;
  t.IdentificacaoTomador.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  t.Endereco.xMunicipio = s.Texto("xMunicipio");
  t.Endereco.UF = s.Texto("UF");
}

// Items are added to those the invoice already holds, so reading the same text twice into one
// invoice doubles them.
void TNFSeR_AssessorPublico::LerINIListaServico(const TMemIniFile& AINIRec) {
  auto& itens = NFSeIni().Servico.ItemServico;
  for (int i = 1; i <= kUltimoItem; ++i) {
    const TLeitorSecao s(AINIRec, NomeSecaoIni("Itens", i, kDigitosItensLidos));
    // The end mark doubles as the default, so a missing section, a section without Descricao and a
    // literal FIM all end the loop. The numbering must have no gap: without Itens002, Itens003 is
    // never reached.
    const std::string descricao = s.Texto("Descricao", "FIM");
    if (descricao == "FIM") break;
    TItemServicoCollectionItem& it = *itens.New();
    it.Descricao = RestaurarQuebras(descricao);
    it.ValorUnitario = s.Valor("ValorUnitario");
    it.Quantidade = s.Valor("Quantidade");
    it.DescontoIncondicionado = s.Valor("DescontoIncondicionado");
    // Skips only the NFS-e fields of this item; a return here would lose the items that follow.
    if (tpXML != txmlNFSe) continue;
    it.CodServ = s.Texto("CodServico");
    // Quantity times unit price, so 2 at 150 give 300; the item's discount is not taken off.
    it.ValorTotal = it.Quantidade * it.ValorUnitario;
    it.Tributavel = snSim;
  }
}

void TNFSeR_AssessorPublico::LerINIInformacoesCancelamento(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "NFSeCancelamento");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  auto& c = n.NfseCancelamento;
  c.DataHora = s.DataHoraDef("DataHora");
  n.MotivoCancelamento = s.Texto("MotivoCancelamento");
  n.JustificativaCancelamento = s.Texto("JustificativaCancelamento");
  // Evidence of a cancellation is a date or a text that is not just blanks. A section whose keys
  // are all empty leaves Sucesso false and the status as it was.
  c.Sucesso = c.DataHora > 0 || !Trim(n.MotivoCancelamento).empty() || !Trim(n.JustificativaCancelamento).empty();
  if (c.Sucesso) n.SituacaoNfse = snCancelado;
}

void TNFSeR_AssessorPublico::LerINIDadosPrestador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "DadosPrestador");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  TDadosPrestador& pr = n.Prestador;
  bool ok = false;
  // The code is converted by the provider, as ISSRetido is, so reader and provider share one code
  // table.
  n.OptanteSimplesNacional = ProvedorIni().StrToSimNao(ok, s.Texto("OptanteSN", "1"));
  pr.RazaoSocial = s.Texto("RazaoSocial");
  pr.NomeFantasia = s.Texto("NomeFantasia");
  pr.IdentificacaoPrestador.CpfCnpj = s.Texto("CNPJ");
  pr.IdentificacaoPrestador.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  pr.Endereco.Endereco = s.Texto("Logradouro");
  pr.Endereco.Numero = s.Texto("Numero");
  pr.Endereco.Bairro = s.Texto("Bairro");
  pr.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  pr.Endereco.xMunicipio = s.Texto("xMunicipio");
  pr.Endereco.UF = s.Texto("UF");
  pr.Endereco.CEP = s.Texto("CEP");
}

}  // namespace vexa
