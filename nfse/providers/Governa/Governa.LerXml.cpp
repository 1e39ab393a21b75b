/*
 * Reads either document of the Governa family into NFSe. LerXml() decides the kind from the raw
 * text, records it and passes the parsed root to the matching method. An NFS-e is mostly copied
 * field by field, with the net value summed from its items. For an RPS the order matters: rate,
 * discount and withholdings are read first, LerItensRps() derives the service total, base and ISS
 * from them, and only then are the withheld ISS and the net value settled.
 */
#include "Governa.LerXml.hpp"

#include <string>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

// The entry is added after the base call, so it joins whatever element names the base has set.
void TNFSeR_Governa::Configuracao() {
  TNFSeRClass::Configuracao();
  ElementosNota.push_back("tcRps");
}

bool TNFSeR_Governa::LerXml() {
  PrepararLeitura("TNFSeR_Governa");
  // A plain search of the text, made before parsing, so a lot that contains "tcRps" at any depth
  // counts as an RPS. The result is copied to the invoice, where later code can see which kind was
  // read.
  tpXML = Arquivo.find("tcRps") != std::string::npos ? txmlRPS : txmlNFSe;
  NFSe->tpXML = tpXML;
  // A named local, so that the parsed document outlives the call that walks its nodes.
  TDocumentoLido lido(*this);
  return tpXML == txmlRPS ? LerXmlRps(lido.Raiz()) : LerXmlNfse(lido.Raiz());
}

// ---------------------------------------------------------------------------------------
// NFS-e

bool TNFSeR_Governa::LerXmlNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = ANode->LocalName() == "Nfse" ? ANode : Filho(ANode, "Nfse");
  // A document without the group still counts as read; the invoice keeps its data, apart from the
  // kind already set.
  if (!no) return true;
  TNFSe& f = *NFSe;
  f.Numero = LerStr(no, "NumNot");
  f.CodigoVerificacao = LerStr(no, "CodVer");
  f.DataEmissao = LerData(no, "DtemiNfse", tcDat);
  // The competence is taken from the issue date here, not from an element of its own.
  f.Competencia = f.DataEmissao;
  f.TipoRecolhimento = LerStr(no, "TipRec");
  f.OutrasInformacoes = RestaurarQuebras(LerStr(no, "Obs"));
  f.IdentificacaoRps.Numero = LerStr(no, "NumRps");

  auto& p = f.Prestador;
  p.RazaoSocial = LerStr(no, "RzSocialPr");
  p.IdentificacaoPrestador.CpfCnpj = LerStr(no, "CNPJPr");
  p.IdentificacaoPrestador.InscricaoEstadual = LerStr(no, "IEPr");
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(no, "CodCadBic");
  p.Endereco.Endereco = LerStr(no, "EndLogradouroPr");
  p.Endereco.Numero = LerStr(no, "EndNumeroPr");
  p.Endereco.Bairro = LerStr(no, "EndBairroPr");
  p.Endereco.Complemento = LerStr(no, "EndComplPr");
  p.Endereco.xMunicipio = LerStr(no, "EndCidadePr");
  p.Endereco.CEP = LerStr(no, "EndCEPPr");
  p.Endereco.UF = LerStr(no, "EndUFPr");

  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(no, "NomTmd");
  t.IdentificacaoTomador.CpfCnpj = LerStr(no, "NumDocTmd");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(no, "InscricaoEstadual");
  t.Endereco.Endereco = LerStr(no, "DesEndTmd");
  t.Endereco.Bairro = LerStr(no, "NomBaiTmd");
  t.Endereco.xMunicipio = LerStr(no, "NomCidTmd");
  t.Endereco.CEP = LerStr(no, "CEPTmd");
  t.Endereco.UF = LerStr(no, "CodEstTmd");

  f.Servico.CodigoCnae = LerStr(no, "CodAti");
  f.Servico.Discriminacao = RestaurarQuebras(LerStr(no, "DesSvc"));
  f.Servico.Descricao = RestaurarQuebras(LerStr(no, "DescricaoServ"));

  auto& v = f.Servico.Valores;
  v.ValorServicos = LerDec(no, "VlrUnt");
  v.ValorPis = LerDec(no, "VlrPIS");
  v.ValorCofins = LerDec(no, "VlrCofins");
  v.ValorInss = LerDec(no, "VlrINSS");
  v.ValorIr = LerDec(no, "VlrIR");
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  // Zeroed because the item loop below adds to it; otherwise a value already in the invoice would
  // be counted again. Without items the net value stays 0.
  v.ValorLiquidoNfse = 0;

  const std::vector<TVexaXmlNode*> itens = Filhos(no, "ItemNfse");
  // Cleared only when the document brings items, so a note without "ItemNfse" leaves the existing
  // list alone.
  if (!itens.empty()) f.Servico.ItemServico.Clear();
  for (const TVexaXmlNode* i : itens) {
    auto& it = *f.Servico.ItemServico.New();
    it.Descricao = RestaurarQuebras(LerStr(i, "DesSvc"));
    it.Quantidade = LerDec(i, "QdeSvc");
    it.ValorUnitario = LerDec(i, "VlrUnt");
    // The total is computed, not read: 2 units at 50 give 100, and a second item of 1 at 30 brings
    // the net value to 130.
    it.ValorTotal = it.ValorUnitario * it.Quantidade;
    v.ValorLiquidoNfse += it.ValorTotal;
  }
  LerCampoLink();
  return true;
}

// ---------------------------------------------------------------------------------------
// RPS

bool TNFSeR_Governa::LerXmlRps(const TVexaXmlNode* ANode) {
  // Accepts two shapes: "tcRps" below the root, as in a lot, or "tcRps" as the root itself, in
  // which case "tcInfRps" is its direct child.
  const TVexaXmlNode* rps = Filho(ANode, "tcRps");
  const TVexaXmlNode* no = rps ? Filho(rps, "tcInfRps") : Filho(ANode, "tcInfRps");
  if (!no) return true;
  TNFSe& f = *NFSe;
  bool ok = false;
  f.IdentificacaoRps.Numero = LerStr(no, "tsNumRps");
  f.CodigoVerificacao = LerStr(no, "tsCodVer");

  auto& t = f.Tomador;
  t.IdentificacaoTomador.CpfCnpj = LerStr(no, "tsNumDocTmd");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(no, "tsInsEstTmd");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(no, "tsInsMunTmd");
  t.RazaoSocial = LerStr(no, "tsNomTmd");
  t.Endereco.Endereco = LerStr(no, "tsDesEndTmd");
  t.Endereco.Bairro = LerStr(no, "tsNomBaiTmd");
  t.Endereco.xMunicipio = LerStr(no, "tsNomCidTmd");
  t.Endereco.UF = LerStr(no, "tsCodEstTmd");
  t.Endereco.CEP = LerStr(no, "tsCEPTmd");
  t.Contato.Email = LerStr(no, "tsEmlTmd");
  t.Contato.Telefone = LerStr(no, "tsTlfTmd");

  f.Servico.CodigoTributacaoMunicipio = LerStr(no, "tsCodAti");
  auto& v = f.Servico.Valores;
  v.Aliquota = LerDec(no, "tsPerAlq");
  v.ValorRepasse = LerDec(no, "tsVlrRep");
  v.ValorDeducoes = LerDec(no, "tsVlrDed");
  v.DescontoIncondicionado = LerDec(no, "tsVlrDsc");
  v.ValorPis = LerDec(no, "tsVlrPIS");
  v.ValorCofins = LerDec(no, "tsVlrCOFINS");
  v.ValorInss = LerDec(no, "tsVlrINSS");
  v.ValorIr = LerDec(no, "tsVlrIR");
  v.ValorCsll = LerDec(no, "tsVlrCSLL");
  v.valorOutrasRetencoes = LerDec(no, "tsVlrOtrRtn");
  v.DescricaoOutrasRetencoes = LerStr(no, "tsDesOtrRtn");
  // Summed after its five parts have been read; the net value further down subtracts this sum.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;

  f.Servico.UFPrestacao = LerStr(no, "tsEstServ");
  f.Servico.CodigoMunicipio = LerStr(no, "tsMunSvc");
  f.RegRec = StrToRegRec(ok, LerStr(no, "tsRegRec"));
  f.FrmRec = StrToFrmRec(ok, LerStr(no, "tsFrmRec"));
  f.DataEmissao = LerData(no, "tsDatEmsRps", tcDat);
  LerCompetencia(no);
  f.TipoRecolhimento = LerStr(no, "tsTipRec");
  f.OutrasInformacoes = RestaurarQuebras(LerStr(no, "tsObs"));

  // Has to follow the reading of Aliquota and DescontoIncondicionado, which it uses, and precede
  // the block below, which copies the ValorIss it derives.
  LerItensRps(no);

  // Three outcomes: withheld at source copies the whole ISS; another stated form clears it; and
  // with no "tsFrmRec" element to state one, both fields stay as they were.
  if (f.FrmRec == frmRetidoNaFonte) {
    v.IssRetido = stRetencao;
    v.ValorIssRetido = v.ValorIss;
  } else if (Filho(no, "tsFrmRec")) {
    // The document states how the ISS is collected: not withheld.
    v.IssRetido = stNormal;
    v.ValorIssRetido = 0;
  }
  // Continuing the example in LerItensRps(), with 30 of federal withholdings, no others and the
  // ISS of 45 withheld: 1000 - 100 - 30 - 0 - 45 = 825 net, while the invoice total below is 1000
  // - 100 = 900.
  v.ValorLiquidoNfse =
      v.ValorServicos - v.DescontoIncondicionado - v.RetencoesFederais - v.valorOutrasRetencoes - v.ValorIssRetido;
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoIncondicionado;
  return true;
}

// The presence of "tsMesCmp" selects the tag names for both month and year, so the document itself
// decides and the configured version is not consulted.
void TNFSeR_Governa::LerCompetencia(const TVexaXmlNode* ANode) {
  const bool v101 = Filho(ANode, "tsMesCmp") != nullptr;
  // Absent or non-numeric text becomes 0, which the checks below reject.
  const int mes = StrToIntDef(LerStr(ANode, v101 ? "tsMesCmp" : "tsMesCpt"), 0);
  const int ano = StrToIntDef(LerStr(ANode, v101 ? "tsAnoCmp" : "tsAnoCpt"), 0);
  TDateTime competencia = 0;
  // Encoded into a local first, so a failed conversion, such as month 13, cannot disturb the
  // competence already held. "03" and "2024" give 1 March 2024.
  if (ano > 0 && TryEncodeDate(ano, mes, 1, competencia)) NFSe->Competencia = competencia;
}

// Replaces the item list and derives the totals in one pass. Returning early when the group is
// absent keeps both the old items and the old totals.
void TNFSeR_Governa::LerItensRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* lista = Filho(ANode, "tcItensRps");
  if (!lista) return;
  auto& itens = NFSe->Servico.ItemServico;
  auto& v = NFSe->Servico.Valores;
  itens.Clear();
  double total = 0;
  for (const TVexaXmlNode* i : Filhos(lista, "tcItemRps")) {
    auto& it = *itens.New();
    it.Descricao = RestaurarQuebras(LerStr(i, "tsDesSvc"));
    it.ValorUnitario = LerDec(i, "tsVlrUnt");
    // The RPS item carries no quantity, so it is read as one unit and its total equals the unit
    // value.
    it.Quantidade = 1;
    it.ValorTotal = it.ValorUnitario;
    total += it.ValorTotal;
  }
  // With items of 600 and 400, an unconditional discount of 100 and a rate of 5, the service total
  // is 1000, the base 900 and the ISS 5 / 100 * 900 = 45.
  v.ValorServicos = total;
  v.BaseCalculo = total - v.DescontoIncondicionado;
  // Aliquota is a percentage here, hence the division; a rate already held as a fraction would
  // give an ISS a hundred times too small.
  v.ValorIss = v.Aliquota / 100 * v.BaseCalculo;
}

}  // namespace vexa
