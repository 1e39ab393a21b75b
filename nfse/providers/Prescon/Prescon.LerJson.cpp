/*
 * Fills the invoice from the service's XML document. LerXml prepares the reader, opens the
 * document and passes its root to LerXmlNfse, which takes the header and then hands each section
 * to its own method; a missing section is skipped and leaves its fields untouched. The methods
 * share the one NFSe, and its amounts come from two sections: services, rate and federal taxes
 * from DetalhesServico, discounts, deductions, ISS and net amount from Totais.
 */
#include "Prescon.LerJson.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

// Every "%" and the outer blanks go before the conversion: "5 %" gives 5, and a text that is no
// number gives 0.
double TNFSeR_Prescon::LerAliquota(const std::string& ATexto) {
  return StringToFloatDef(Trim(FastStringReplace(ATexto, "%", "", rfReplaceAll)), 0);
}

bool TNFSeR_Prescon::LerXml() {
  PrepararLeitura("TNFSeR_Prescon");
  TDocumentoLido doc(*this);
  tpXML = txmlNFSe;
  NFSe->tpXML = tpXML;
  LerXmlNfse(doc.Raiz());
  return true;
}

void TNFSeR_Prescon::LerXmlNfse(const TVexaXmlNode* ARaiz) {
  // Both spellings of the header are accepted. Without either, nothing is read, yet LerXml still
  // returns true.
  const TVexaXmlNode* cabecalho = FilhoOu(ARaiz, "NfeCabecario", "NfeCabecalho");
  if (!cabecalho) return;
  TNFSe& f = *NFSe;
  f.Numero = LerStr(cabecalho, "numeroNota");
  f.DataEmissao = EncodeDataHora(LerStr(cabecalho, "dataEmissao"), "DD/MM/YYYY");
  f.Competencia = f.DataEmissao;
  f.CodigoVerificacao = LerStr(cabecalho, "codigoAutenticacao");
  // Only "1" cancels; any other text leaves the situation as it was.
  if (LerStr(cabecalho, "notacancelada") == "1") f.SituacaoNfse = snCancelado;

  const TVexaXmlNode* prestador = Filho(ARaiz, "DadosPrestador");
  LerDadosPrestador(prestador);
  LerDadosTomador(Filho(ARaiz, "DadosTomador"));
  // Reads the issuer's node a second time: street and city come from other element names than
  // LerDadosPrestador uses, while numero, complemento, bairro, uf and cep fill both addresses.
  LerDadosLocalServico(prestador);
  LerDetalhesServico(Filho(ARaiz, "DetalhesServico"));
  LerTotais(Filho(ARaiz, "Totais"));
  LerCampoLink();
}

void TNFSeR_Prescon::LerDadosPrestador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TDadosPrestador& p = NFSe->Prestador;
  p.RazaoSocial = LerStr(ANode, "razaoSocial");
  p.NomeFantasia = p.RazaoSocial;
  p.IdentificacaoPrestador.CpfCnpj = LerStr(ANode, "documento");
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANode, "im");
  p.Endereco.Endereco = LerStr(ANode, "endereco");
  p.Endereco.Numero = LerStr(ANode, "numero");
  p.Endereco.Complemento = LerStr(ANode, "complemento");
  p.Endereco.Bairro = LerStr(ANode, "bairro");
  p.Endereco.xMunicipio = LerStr(ANode, "municipio");
  p.Endereco.UF = LerStr(ANode, "uf");
  p.Endereco.CEP = LerStr(ANode, "cep");
  p.Contato.Telefone = LerStr(ANode, "tel");
}

void TNFSeR_Prescon::LerDadosTomador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TDadosTomador& t = NFSe->Tomador;
  t.RazaoSocial = LerStr(ANode, "razaoSocial");
  t.NomeFantasia = t.RazaoSocial;
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "documento");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(ANode, "ie");
  t.Endereco.Endereco = LerStr(ANode, "logradouro");
  t.Endereco.Numero = LerStr(ANode, "numero");
  t.Endereco.Complemento = LerStr(ANode, "complemento");
  t.Endereco.Bairro = LerStr(ANode, "bairro");
  t.Endereco.xMunicipio = LerStr(ANode, "cidade");
  t.Endereco.UF = LerStr(ANode, "uf");
  t.Endereco.CEP = LerStr(ANode, "cep");
  t.Contato.Email = LerStr(ANode, "email");
}

void TNFSeR_Prescon::LerDadosLocalServico(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TEndereco& e = NFSe->ConstrucaoCivil.Endereco;
  e.Endereco = LerStr(ANode, "logradouro");
  e.Numero = LerStr(ANode, "numero");
  e.Complemento = LerStr(ANode, "complemento");
  e.Bairro = LerStr(ANode, "bairro");
  e.xMunicipio = LerStr(ANode, "cidade");
  e.UF = LerStr(ANode, "uf");
  e.CEP = LerStr(ANode, "cep");
  e.xPais = LerStr(ANode, "pais");
}

void TNFSeR_Prescon::LerDetalhesServico(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TNFSe& f = *NFSe;
  TDadosServico& s = f.Servico;
  TValores& v = s.Valores;
  s.ItemListaServico = LerStr(ANode, "codigo");
  // The description is looked up from the code, not read from the document.
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  s.Discriminacao = RestaurarQuebras(LerStr(ANode, "descricao"));
  // Runs after the line breaks are restored, so that it sees the final text.
  VerificarSeConteudoEhLista(s.Discriminacao);
  v.ValorServicos = LerDec(ANode, "valorServico");
  // A rate whose text states no number (what is left of it without "%" and blanks) is
  // told, as every amount is.
  const std::string aliquota = LerStr(ANode, "aliquota");
  double lida = 0;
  const std::string numero = Trim(FastStringReplace(aliquota, "%", "", rfReplaceAll));
  // A text such as "abc" is alerted and LerAliquota then gives 0; an empty text or a lone "%"
  // gives 0 without an alert.
  if (!numero.empty() && !TentarStringToFloat(numero, lida)) AlertarValorIlegivel(ANode, "aliquota", aliquota);
  v.Aliquota = LerAliquota(aliquota);
  v.ValorInss = LerDec(ANode, "inss");
  v.ValorIr = LerDec(ANode, "ir");
  v.ValorCsll = LerDec(ANode, "csll");
  v.ValorCofins = LerDec(ANode, "cofins");
  v.ValorPis = LerDec(ANode, "pispasep");
  // Sum of the five amounts above: 110 + 15 + 10 + 30 + 6.5 gives 171.5.
  v.RetencoesFederais = v.ValorInss + v.ValorIr + v.ValorCsll + v.ValorCofins + v.ValorPis;
  // Only the exact text "0" means no retention; any other counts as retained.
  v.IssRetido = LerStr(ANode, "issretido") == "0" ? stNormal : stRetencao;
  f.OutrasInformacoes = RestaurarQuebras(LerStr(ANode, "obs"));
}

void TNFSeR_Prescon::LerTotais(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TDadosServico& s = NFSe->Servico;
  TValores& v = s.Valores;
  v.DescontoCondicionado = LerDec(ANode, "descontoCondicional");
  v.DescontoIncondicionado = LerDec(ANode, "descontoIncondicional");
  v.ValorDeducoes = LerDec(ANode, "valorDeducao");
  v.BaseCalculo = LerDec(ANode, "BaseCalculo");
  v.ValorIss = LerDec(ANode, "valorIss");
  // The note's net amount: the amount of the services stays the one DetalhesServico
  // states.
  if (Filho(ANode, "valorLiquidoNota")) {
    // The element's presence decides, not its amount: a stated 0 still counts as declared, and
    // without the element both fields stay as they were.
    v.ValorLiquidoNfse = LerDec(ANode, "valorLiquidoNota");
    LiquidoDeclarado = true;
  }
  const double material = LerDec(ANode, "deducaoMaterial");
  // The document's deduction replaces the invoice's: a document read twice gives it once.
  s.Deducao.Clear();
  // Zero or less adds no item, so the list stays empty after the Clear above.
  if (material > 0) {
    TDeducaoCollectionItem& d = *s.Deducao.New();
    d.TipoDeducao = tdMateriais;
    d.ValorDeduzir = material;
  }
}

}  // namespace vexa
