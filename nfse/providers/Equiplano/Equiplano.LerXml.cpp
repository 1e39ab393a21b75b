/*
 * Fills one invoice from the XML text of an RPS or of an issued NFS-e. The entry method picks the
 * start element and the document kind, which it keeps in tpXML. An NFS-e first gets its own
 * number, code and date, then passes through the same routine as an RPS, then through the
 * cancellation. Inside that routine order matters: the service list resets and sums the amounts,
 * stated totals then replace them, and the net amount is settled last. Results go straight into
 * the invoice behind NFSe.
 */
#include "Equiplano.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The text zero-filled on the left to two characters, a longer one cut to its first two.
std::string DoisDigitos(const std::string& ATexto) {
  // An empty text gives "00", "1" gives "01" and "123" gives "12"; the "00" of a missing item and
  // sub-item is what LerListaServico tests for.
  return ATexto.size() >= 2 ? ATexto.substr(0, 2) : std::string(2 - ATexto.size(), '0') + ATexto;
}

}  // namespace

bool TNFSeR_Equiplano::LerXml() {
  PrepararLeitura("TNFSeR_Equiplano");
  const TDocumentoLido lido(*this);
  // The kind comes from a search of the raw text, not from the root's name: a "compNfse" root
  // counts as an NFS-e because of the unprefixed "<nfse" inside it.
  tpXML = Arquivo.find("<nfse") != std::string::npos ? txmlNFSe : txmlRPS;
  const TVexaXmlNode* inicio = Arquivo.find("listaNfs") != std::string::npos ? Filho(lido.Raiz(), "nfs") : lido.Raiz();
  if (!inicio) throw Exception("Arquivo xml vazio.");
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe)
    LerXmlNfse(inicio);
  else
    LerXmlRps(inicio);
  return true;
}

void TNFSeR_Equiplano::LerXmlNfse(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  // Set before the cancellation is looked for, so an invoice object read a second time does not
  // keep an old cancelled state.
  f.SituacaoNfse = snNormal;
  const TVexaXmlNode* nfse = Filho(ANode, "nfse");
  if (nfse) {
    f.Numero = LerStr(nfse, "nrNfse");
    f.CodigoVerificacao = LerStr(nfse, "cdAutenticacao");
    f.DataEmissao = LerData(nfse, "dtEmissaoNfs", tcDatHor);
    // The RPS elements are direct children of "nfse", so the same node serves. tpXML is txmlNFSe
    // here, which keeps the RPS date from replacing the issue date just read.
    LerXmlRps(nfse);
    LerCancelamento(nfse);
  }
  LerCampoLink();
}

void TNFSeR_Equiplano::LerEndereco(const TVexaXmlNode* ANode, TEndereco& e) {
  e.Endereco = LerStr(ANode, "dsEndereco");
  e.Numero = LerStr(ANode, "nrEndereco");
  e.Complemento = LerStr(ANode, "dsComplemento");
  e.Bairro = LerStr(ANode, "nmBairro");
  e.CodigoMunicipio = LerStr(ANode, "nrCidadeIbge");
  e.UF = LerStr(ANode, "nmUf");
  e.xPais = LerStr(ANode, "nmPais");
  e.CEP = LerStr(ANode, "nrCep");
  std::string uf;
  // A code that is not a number is looked up as 0. The lookup also hands back the state through
  // uf, used only when the document itself gives no "nmUf".
  e.xMunicipio = ObterNomeMunicipioUF(static_cast<int>(StrToIntDef(e.CodigoMunicipio, 0)), uf);
  if (e.UF.empty()) e.UF = uf;
}

void TNFSeR_Equiplano::LerXmlRps(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  auto& v = f.Servico.Valores;
  bool ok = false;
  f.IdentificacaoRps.Numero = LerStr(ANode, "nrRps");
  f.IdentificacaoRps.Serie = LerStr(ANode, "nrEmissorRps");
  f.DataEmissaoRps = LerData(ANode, "dtEmissaoRps", tcDatHor);
  if (tpXML == txmlRPS) f.DataEmissao = f.DataEmissaoRps;
  f.NaturezaOperacao = StrToNaturezaOperacao(ok, LerStr(ANode, "tpTributacao"));
  f.Servico.CodigoMunicipio = LerStr(ANode, "nrCidadeIbgeServico");
  v.IssRetido = FPAOwner()->StrToSituacaoTributaria(ok, LerStr(ANode, "isIssRetido"));

  if (const TVexaXmlNode* t = FilhoOu(ANode, "tomador", "tomadorServico")) {
    auto& tomador = f.Tomador;
    tomador.RazaoSocial = LerStr(t, "nmTomador");
    tomador.Contato.Email = LerStr(t, "dsEmail");
    tomador.Contato.Telefone = LerStr(t, "nrTelefone");
    tomador.IdentificacaoTomador.InscricaoEstadual = LerStr(t, "nrInscricaoEstadual");
    tomador.IdentificacaoTomador.InscricaoMunicipal = LerStr(t, "nrInscricaoMunicipal");
    LerEndereco(t, tomador.Endereco);
    const TVexaXmlNode* documento = Filho(t, "documento");
    if (!documento) documento = t;
    tomador.IdentificacaoTomador.CpfCnpj = LerStr(documento, "nrDocumento");
    tomador.IdentificacaoTomador.DocEstrangeiro = LerStr(documento, "dsDocumentoEstrangeiro");
  }
  if (const TVexaXmlNode* p = FilhoOu(ANode, "prestador", "prestadorServico")) {
    auto& prestador = f.Prestador;
    prestador.RazaoSocial = LerStr(p, "nmPrestador");
    prestador.IdentificacaoPrestador.CpfCnpj = LerStr(p, "nrDocumento");
    prestador.IdentificacaoPrestador.DocEstrangeiro = LerStr(p, "dsDocumentoEstrangeiro");
    prestador.IdentificacaoPrestador.InscricaoEstadual = LerStr(p, "nrInscricaoEstadual");
    prestador.IdentificacaoPrestador.InscricaoMunicipal = LerStr(p, "nrInscricaoMunicipal");
    LerEndereco(p, prestador.Endereco);
  }

  // Must run before the totals below: it zeroes ValorServicos and adds up the items, so a later
  // call would erase a stated total. With items of 100 and 50 and a "vlTotalRps" of 149, the sum
  // 150 is replaced by 149.
  LerListaServico(ANode);
  // The totals the document states stand, a 0 included; the items' sum and the net
  // amount's formula stand in only for totals it leaves out, told.
  if (ValorDeclarado(ANode, "vlTotalRps"))
    v.ValorServicos = LerDec(ANode, "vlTotalRps");
  else if (FilhoOu(ANode, "listaServicos", "servicos"))
    AlertarValorCalculado("ValorServicos", v.ValorServicos, kComoSomaDosItens);
  LerRetencoes(ANode);
  v.DescontoIncondicionado = LerDec(ANode, "vlDesconto");
  v.dsImpostos = LerStr(ANode, "dsImpostos");
  v.ValorLiquidoNfse = LerDec(ANode, "vlLiquidoRps");
  // Comes last, once services, deduction, retentions and discount are in v. The flag tells a
  // stated "vlLiquidoRps" of 0 from an absent one.
  TotalizarValores(v, ValorDeclarado(ANode, "vlLiquidoRps"));
}

void TNFSeR_Equiplano::LerListaServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* lista = FilhoOu(ANode, "listaServicos", "servicos");
  if (!lista) return;
  TDadosServico& s = NFSe->Servico;
  auto& v = s.Valores;
  const std::string& quebra = QuebraDeLinha();
  // The list replaces what the invoice held: the NFS-e read into the note that was sent
  // neither doubles its items nor their sum.
  s.ItemServico.Clear();
  for (const TVexaXmlNode* servico : Filhos(lista, "servico")) {
    auto& it = *s.ItemServico.New();
    it.Quantidade = 1;
    it.ItemListaServico = DoisDigitos(LerStr(servico, "nrServicoItem")) + "." +
                          DoisDigitos(LerStr(servico, "nrServicoSubItem"));
    const std::string nrServico = LerStr(servico, "nrServico");
    // Item 14 and sub-item 1 gave "14.01" above. When both are zero or missing, "nrServico" stands
    // in, zero-filled to five characters: "1401" becomes "01401", and a longer one is kept whole.
    if (it.ItemListaServico == "00.00" && !nrServico.empty())
      it.ItemListaServico = nrServico.size() >= 5 ? nrServico : std::string(5 - nrServico.size(), '0') + nrServico;
    it.xItemListaServico = ItemListaServicoDescricao(it.ItemListaServico);
    it.ValorUnitario = LerDec(servico, "vlServico");
    it.Aliquota = LerDec(servico, "vlAliquota");
    if (const TVexaXmlNode* deducao = Filho(servico, "deducao")) {
      it.ValorDeducoes = LerDec(deducao, "vlDeducao");
      it.xJustDeducao = LerStr(deducao, "dsJustificativaDeducao");
    }
    it.BaseCalculo = LerDec(servico, "vlBaseCalculo");
    it.ValorISS = LerDec(servico, "vlIssServico");
    it.Descricao = RestaurarQuebras(LerStr(servico, "dsDiscriminacaoServico"), quebra);
    it.ValorTotal = it.Quantidade * it.ValorUnitario;
  }

  // Reset even when the list turns out empty, so sums from an earlier reading do not linger.
  v.ValorServicos = v.Aliquota = v.BaseCalculo = v.ValorIss = 0;
  s.Discriminacao.clear();
  for (int i = 0; i < s.ItemServico.Count(); ++i) {
    const auto& it = *s.ItemServico[i];
    if (i == 0) {
      s.ItemListaServico = it.ItemListaServico;
      s.xItemListaServico = it.xItemListaServico;
      v.Aliquota = it.Aliquota;
      v.ValorDeducoes = it.ValorDeducoes;
      v.JustificativaDeducao = it.xJustDeducao;
    }
    v.ValorServicos += it.ValorUnitario * it.Quantidade;
    v.BaseCalculo += it.BaseCalculo;
    v.ValorIss += it.ValorISS;
    s.Discriminacao += it.Descricao;
  }
  s.Discriminacao = RestaurarQuebras(s.Discriminacao, quebra);
}

void TNFSeR_Equiplano::LerRetencoes(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* r = Filho(ANode, "retencoes");
  auto& v = NFSe->Servico.Valores;
  v.ValorCofins = LerDec(r, "vlCofins");
  v.ValorCsll = LerDec(r, "vlCsll");
  v.ValorInss = LerDec(r, "vlInss");
  v.ValorIr = LerDec(r, "vlIrrf");
  v.ValorPis = LerDec(r, "vlPis");
  v.ValorIssRetido = LerDec(r, "vlIss");
  v.AliquotaCofins = LerDec(r, "vlAliquotaCofins");
  v.AliquotaCsll = LerDec(r, "vlAliquotaCsll");
  v.AliquotaInss = LerDec(r, "vlAliquotaInss");
  v.AliquotaIr = LerDec(r, "vlAliquotaIrrf");
  v.AliquotaPis = LerDec(r, "vlAliquotaPis");
  // The ISS withheld stays out, being a municipal tax. PIS 6.50, COFINS 30.00, IR 15.00, CSLL
  // 10.00 and no INSS give 61.50.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
}

void TNFSeR_Equiplano::LerCancelamento(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* c = Filho(ANode, "cancelamento");
  if (!c) return;
  NFSe->NfseCancelamento.DataHora = LerData(c, "dtCancelamento", tcDatHor);
  NFSe->MotivoCancelamento = LerStr(c, "dsCancelamento");
  // The presence of the element marks the invoice cancelled, even if its date or reason is blank.
  NFSe->SituacaoNfse = snCancelado;
}

}  // namespace vexa
