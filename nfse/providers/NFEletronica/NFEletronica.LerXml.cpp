/*
 * Turns the XML of an NFS-e or an RPS, or an INI section, into the fields of the invoice object.
 * LerXml starts from the text in Arquivo and LerXmlDoNo from a node already parsed; both meet in
 * LerRaiz, which tells the kind from Arquivo, so that text must be in place before the call. The
 * NFS-e path spreads the root's groups over small readers that assign mainly through
 * presence-testing helpers, then derives the totals from what has gathered. The RPS path lets the
 * version 1 reader work first and then replaces part of its result.
 */
#include "NFEletronica.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Each assigns the child's value only when the document carries the child.
void Texto(const TVexaXmlNode* ANode, std::string_view Nome, std::string& Campo) {
  // The test is on the element's presence, not on its content, so an empty element still
  // overwrites the field.
  if (Filho(ANode, Nome)) Campo = LerStr(ANode, Nome);
}
// (An amount through the reader R, which tells a text that states no number.)
void Decimal(TNFSeRClass& R, const TVexaXmlNode* ANode, std::string_view Nome, double& Campo,
             TVexaTipoCampo Tipo = tcDe4) {
  if (Filho(ANode, Nome)) Campo = R.LerDec(ANode, Nome, Tipo);
}
void Data(const TVexaXmlNode* ANode, std::string_view Nome, TDateTime& Campo) {
  if (Filho(ANode, Nome)) Campo = LerData(ANode, Nome, tcDat);
}

}  // namespace

bool TNFSeR_NFEletronica::LerXml() {
  PrepararLeitura();
  // Arquivo is replaced before the document object is built from this reader, so the tree and the
  // later search in LerRaiz both rest on the normalised text.
  Arquivo = NormatizarXml(Arquivo);
  const TDocumentoLido lido(*this);
  return LerRaiz(lido.Raiz());
}

bool TNFSeR_NFEletronica::LerXmlDoNo(const TVexaXmlNode& ANode) {
  PrepararLeitura(false);
  TextoDoNo(ANode);  // the kind is told from the text
  return LerRaiz(&ANode);
}

bool TNFSeR_NFEletronica::LerRaiz(const TVexaXmlNode* ARaiz) {
  TConfigGeral& g = FPAOwner()->GetConfigGeral();
  // This flag lives in the owner's configuration and outlasts the read: it stays false after an
  // RPS and turns true after an NFS-e.
  g.DetalharServico = false;
  // The search is exact, including case: a text closing with "</Nfse>" counts as an RPS.
  tpXML = Arquivo.find("</NFSE>") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlRPS) return LerXmlRps(ARaiz);
  LerXmlNfse(ARaiz);
  g.DetalharServico = true;
  return true;
}

// ---------------------------------------------------------------------------------------
// NFS-e

bool TNFSeR_NFEletronica::LerXmlNfse(const TVexaXmlNode* ANode) {
  if (!ANode) return true;
  auto& v = NFSe->Servico.Valores;
  auto& c = NFSe->CondicaoPagamento;
  Ler_NF(Filho(ANode, "NF"));
  Ler_Totais(Filho(ANode, "Totais"));
  // The order matters, because Retencao/ISS goes into the same field: with aliq_iss 2 and a
  // Retencao/ISS of 5 the rate ends as 5, and without the latter it stays 2.
  Decimal(*this, ANode, "aliq_iss", v.Aliquota);
  Ler_Retencao(Filho(ANode, "Retencao"));
  Texto(ANode, "InstrucaoPagamento", c.InstrucaoPagamento);
  Data(ANode, "dt_cria", c.DataCriacao);
  Data(ANode, "dt_vecto", c.DataVencimento);
  if (Filho(ANode, "num_parc")) c.QtdParcela = LerInt(ANode, "num_parc");
  Ler_Prestador(Filho(ANode, "Prestador"));
  Ler_Tomador(Filho(ANode, "Tomador"));
  Ler_servico(Filho(ANode, "servico"));
  Texto(ANode, "Assinatura", NFSe->Assinatura);

  // Computed last, once Totais has been read. Discounts and retained ISS have no element here, so
  // they are whatever the invoice already held. With services 1000, deductions 100, a conditional
  // discount of 20 and retained ISS of 50, the net is 830 and the total below is 980, as
  // deductions and ISS do not lower the total.
  v.ValorLiquidoNfse =
      v.ValorServicos - (v.ValorDeducoes + v.DescontoCondicionado + v.DescontoIncondicionado + v.ValorIssRetido);
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  return true;
}

void TNFSeR_NFEletronica::Ler_NF(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  Texto(ANode, "Numero", NFSe->Numero);
  Data(ANode, "Data_Emissao", NFSe->DataEmissao);
  Texto(ANode, "Referencia", NFSe->IdentificacaoRps.Numero);
  if (Filho(ANode, "codigo_servico")) {
    auto& s = NFSe->Servico;
    s.ItemListaServico = NormatizarItemListaServico(LerStr(ANode, "codigo_servico"));
    // The lookup takes the normalised code, so it has to follow the line above.
    s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  }
}

void TNFSeR_NFEletronica::Ler_Totais(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& v = NFSe->Servico.Valores;
  Decimal(*this, ANode, "Valor_Total", v.ValorServicos);
  Decimal(*this, ANode, "Deducao_Base", v.ValorDeducoes);
  Decimal(*this, ANode, "ISS_incluso", v.ValorIss);
}

void TNFSeR_NFEletronica::Ler_Retencao(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& v = NFSe->Servico.Valores;
  Decimal(*this, ANode, "ISS", v.Aliquota);
  Decimal(*this, ANode, "IRRF", v.AliquotaIr);
  Decimal(*this, ANode, "PIS", v.AliquotaPis);
  Decimal(*this, ANode, "COFINS", v.AliquotaCofins);
  Decimal(*this, ANode, "CSLL", v.AliquotaCsll);
  Decimal(*this, ANode, "INSS", v.AliquotaInss);
}

void TNFSeR_NFEletronica::Ler_Prestador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& p = NFSe->Prestador;
  auto& id = p.IdentificacaoPrestador;
  auto& e = p.Endereco;
  Texto(ANode, "Nome", p.RazaoSocial);
  Texto(ANode, "CNPJ", id.CpfCnpj);
  Texto(ANode, "InscricaoMunicipal", id.InscricaoMunicipal);
  Texto(ANode, "InscricaoEstadual", id.InscricaoEstadual);
  Texto(ANode, "xLgr", e.Endereco);
  Texto(ANode, "Numero", e.Numero);
  Texto(ANode, "Complemento", e.Complemento);
  Texto(ANode, "Bairro", e.Bairro);
  Texto(ANode, "Municipio", e.xMunicipio);
  Texto(ANode, "UF", e.UF);
  Texto(ANode, "Email", p.Contato.Email);
}

// The child names are not those of Ler_Prestador (numero and Inscr_Municipal against Numero and
// InscricaoMunicipal), so the two lists cannot be swapped or shared.
void TNFSeR_NFEletronica::Ler_Tomador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& t = NFSe->Tomador;
  auto& id = t.IdentificacaoTomador;
  auto& e = t.Endereco;
  Texto(ANode, "Nome", t.RazaoSocial);
  Texto(ANode, "CNPJ", id.CpfCnpj);
  Texto(ANode, "Inscr_Municipal", id.InscricaoMunicipal);
  Texto(ANode, "Inscr_Estadual", id.InscricaoEstadual);
  Texto(ANode, "xLgr", e.Endereco);
  Texto(ANode, "numero", e.Numero);
  Texto(ANode, "complemento", e.Complemento);
  Texto(ANode, "bairro", e.Bairro);
  Texto(ANode, "municipio", e.xMunicipio);
  Texto(ANode, "UF", e.UF);
  Texto(ANode, "email_tomador", t.Contato.Email);
}

void TNFSeR_NFEletronica::Ler_servico(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& itens = NFSe->Servico.ItemServico;
  itens.Clear();
  for (const TVexaXmlNode* i : Filhos(ANode, "item")) {
    auto* item = itens.New();
    // A new item has no earlier value to keep, so its fields are assigned without the presence
    // test.
    item->Quantidade = LerDec(i, "qtde", tcDe4);
    item->Unidade = LerStr(i, "unid");
    item->Descricao = RestaurarQuebras(LerStr(i, "descricao"));
    item->ValorUnitario = LerDec(i, "valor_unit", tcDe6);
    item->ValorTotal = LerDec(i, "valor", tcDe10);
  }
}

// ---------------------------------------------------------------------------------------
// RPS

TDateTime TNFSeR_NFEletronica::LerDataEmissao(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataEmissao", tcDat);
}

bool TNFSeR_NFEletronica::LerXmlRps(const TVexaXmlNode* ANode) {
  // The base reader has to run first: the assignments below overwrite fields it may have filled,
  // and run later it could undo them.
  TNFSeR_ABRASFv1::LerXmlRps(ANode);
  const TVexaXmlNode* inf = Filho(ANode, "InfRps");
  if (!inf) return true;
  NFSe->OutrasInformacoes = RestaurarQuebras(LerStr(inf, "OutrasInformacoes"));
  if (const TVexaXmlNode* valores = Filho(Filho(inf, "Servico"), "Valores")) {
    auto& v = NFSe->Servico.Valores;
    v.ValorIssRetido = LerDec(valores, "IssRetido");
    v.ValorIr = LerDec(valores, "ValorIR");
    v.ValorInss = LerDec(valores, "ValorINSS");
    // Summed again because IR and INSS have just been replaced; PIS, COFINS and CSLL stand as the
    // base reader left them. PIS 6.50, COFINS 30, INSS 110, IR 15 and CSLL 10 give 171.50;
    // retained ISS is not part of it.
    v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  }
  const TVexaXmlNode* tomador = Filho(inf, "Tomador");
  if (const TVexaXmlNode* endereco = Filho(tomador, "Endereco"))
    NFSe->Tomador.Endereco.Endereco = LerStr(endereco, "Logradouro");
  if (const TVexaXmlNode* cond = Filho(tomador, "CondicaoPagamento")) {
    auto& c = NFSe->CondicaoPagamento;
    c.DataVencimento = LerData(cond, "DataVencimento", tcDat);
    c.InstrucaoPagamento = LerStr(cond, "InstrucaoPagamento");
    c.CodigoVencimento = LerInt(cond, "CodigoVencimento");
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// INI

void TNFSeR_NFEletronica::LerINISecaoCondicaoPagamento(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "CondicaoPagamento");
  if (!s.Existe()) return;
  TCondicaoPagamento& c = NFSeIni().CondicaoPagamento;
  // Today without the time is the default, set first so that a filled key can replace it on the
  // next line.
  c.DataVencimento = DateOf(Agora());
  s.DataSePreenchida("DataVencimento", c.DataVencimento);
  c.InstrucaoPagamento = s.Texto("InstrucaoPagamento");
  c.CodigoVencimento = s.Inteiro("CodigoVencimento");
  s.DataSePreenchida("DataCriacao", c.DataCriacao);
  // The text is tested first so that a missing or empty key keeps the earlier count;
  // CodigoVencimento above has no such test and is assigned whenever the section exists.
  if (!s.Texto("QtdParcela").empty()) c.QtdParcela = s.Inteiro("QtdParcela");
}

}  // namespace vexa
