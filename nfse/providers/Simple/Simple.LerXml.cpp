#include "Simple.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

bool TNFSeR_Simple::LerXml() {
  PrepararLeitura("TNFSeR_Simple");
  TDocumentoLido doc(*this);
  tpXML = Arquivo.find("Nota") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe) LerXmlNfse(doc.Raiz());
  return true;
}

void TNFSeR_Simple::LerXmlNfse(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  auto& v = f.Servico.Valores;
  f.Prestador.IdentificacaoPrestador.CpfCnpj = LerStr(ANode, "sContribuinte");
  f.IdentificacaoRps.Numero = LerStr(ANode, "iRecibo");
  f.dhRecebimento = LerData(ANode, "dDataRecibo", tcDatHor);
  f.Numero = LerStr(ANode, "iNota");
  f.SeriePrestacao = LerStr(ANode, "sSerie");
  // An RPS (no NFS-e number yet: iNota 0) states the series of the RPS.
  if (StrToInt64Def(f.Numero, 0) == 0) f.IdentificacaoRps.Serie = f.SeriePrestacao;
  f.DataEmissao = LerData(ANode, "dDataEmissao", tcDatHor);
  f.Competencia = f.DataEmissao;
  f.CodigoVerificacao = LerStr(ANode, "sCodigoVerificador");
  f.SituacaoNfse = LowerCase(LerStr(ANode, "sSituacao")) == "c" ? snCancelado : snNormal;
  v.ValorServicos = LerDec(ANode, "nValorTotal");
  v.ValorIss = LerDec(ANode, "nValorIss");
  v.BaseCalculo = LerDec(ANode, "nValorBaseCalculo");
  LerTomador(Filho(ANode, "tTomador"));
  v.AliquotaIr = LerDec(ANode, "nIrAliquota");
  v.ValorIr = LerDec(ANode, "nIrValor");
  v.ValorPis = LerDec(ANode, "nPisPasep");
  v.ValorCofins = LerDec(ANode, "nCofins");
  v.ValorInss = LerDec(ANode, "nInss");
  v.ValorCsll = LerDec(ANode, "nCsll");
  // The NFS-e states no net amount: the services less the withholdings, told.
  TotalizarValores(v, false);
  LerTItens(Filho(ANode, "tItens"));
  std::string obs;
  for (int i = 1; i <= 10; ++i) obs += LerStr(ANode, "sObservacao" + std::to_string(i));
  f.OutrasInformacoes = RestaurarQuebras(obs);
  LerCampoLink();
}

void TNFSeR_Simple::LerTomador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& t = NFSe->Tomador;
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "sCPFTomador");
  t.RazaoSocial = LerStr(ANode, "sNomeTomador");
  t.Endereco.xMunicipio = LerStr(ANode, "sCidadeTomador");
  t.Endereco.Endereco = LerStr(ANode, "sEnderecoTomador");
  t.Endereco.UF = LerStr(ANode, "sUfTomador");
  t.Contato.Email = LerStr(ANode, "sEmailTomador");
  t.TomadorExterior = LerStr(ANode, "sTipoTomador") == "E" ? snSim : snNao;
}

void TNFSeR_Simple::LerTItens(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& s = NFSe->Servico;
  // The document's items replace the invoice's: an answer read twice gives them once.
  s.ItemServico.Clear();
  for (const TVexaXmlNode* no : Filhos(ANode, "Itens")) {
    auto& it = *s.ItemServico.New();
    it.ItemListaServico = NormatizarItemListaServico(LerStr(no, "iServico"));
    it.xItemListaServico = ItemListaServicoDescricao(it.ItemListaServico);
    it.ValorUnitario = LerDec(no, "nValorServico");
    it.Descricao = RestaurarQuebras(LerStr(no, "sDescricao"));
    it.Aliquota = LerDec(no, "nAliquota");
    it.ValorISS = LerDec(no, "nValorIss");
    it.ValorTotal = LerDec(no, "nValorTotal");
    // No unit value: the quotient is undefined, the item counts once.
    it.Quantidade = it.ValorUnitario != 0 ? it.ValorTotal / it.ValorUnitario : 1;
    // Each item's activity is its own; the service's is the last item's.
    it.CodigoCnae = LerStr(no, "sCNAE");
    s.CodigoCnae = it.CodigoCnae;
  }
}

}  // namespace vexa
