/*
 * Writes one RPS as an XML tree in Document(). GerarXml resets the writer, appends the note's
 * fields in a fixed order and hangs in the subtrees that GerarTomador and GerarTItens build from
 * the same NFSe. Each subtree is handed over as a unique_ptr, so its parent takes ownership. Too
 * many items or too long a text raise an alert, and the document is completed all the same.
 */
#include "Simple.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaUtil.Strings.hpp"

#include <algorithm>

namespace vexa {

namespace {

// The occurrence argument given to AddNode: this one for the fields of the note and its items,
// kPreenchido for those of the taker.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr size_t kTamanhoObservacao = 100;
constexpr int kObservacoes = 10;

}  // namespace

// NFSe has to be set by the caller before this runs; without it an exception is raised. The
// alerts, errors and tree of an earlier run are cleared, so one writer can be used again. The
// invoice itself is changed too: its InfID.ID takes the RPS number.
bool TNFSeW_Simple::GerarXml() {
  if (!NFSe) throw EVexaNFSeException("TNFSeW_Simple.GerarXml: NFSe não informada");
  Configuracao();
  ListaDeAlertas.clear();
  ListaDeErros.clear();
  Document().Clear();
  TNFSe& f = *NFSe;
  f.InfID.ID = f.IdentificacaoRps.Numero;
  const auto& v = f.Servico.Valores;
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("Nota"));
  // Goes out empty: in the service's answer this element carries the result text, which the
  // provider checks.
  n->AppendChild(AddNode(tcStr, "#1", "sRetorno", 1, 2000, kSempre, ""));
  n->AppendChild(AddNode(tcStr, "#1", "sContribuinte", 1, 14, kSempre,
                         OnlyNumber(f.Prestador.IdentificacaoPrestador.CpfCnpj)));
  // The service keeps the RPS number in 8 digits: a longer one is refused.
  n->AppendChild(AddNodeLimitado(tcInt, "#1", "iRecibo", 1, 8, kSempre, f.IdentificacaoRps.Numero, "Número do RPS"));
  n->AppendChild(AddNode(tcDat, "#1", "dDataRecibo", 1, 10, kSempre, f.DataEmissao));
  // An RPS has no NFS-e number yet, so 0 is sent; the reader of this family takes iNota 0 as the
  // sign of an RPS.
  n->AppendChild(AddNode(tcInt, "#1", "iNota", 1, 8, kSempre, 0));
  n->AppendChild(AddNode(tcStr, "#1", "sSerie", 1, 2, kSempre, f.IdentificacaoRps.Serie));
  n->AppendChild(AddNode(tcDat, "#1", "dDataEmissao", 1, 10, kSempre, f.DataEmissao));
  n->AppendChild(AddNode(tcStr, "#1", "sCodigoVerificador", 1, 2000, kSempre, ""));
  n->AppendChild(AddNode(tcStr, "#1", "sSituacao", 1, 1, kSempre, f.StatusRps == srCancelado ? "C" : "N"));
  n->AppendChild(AddNode(tcStr, "#1", "sSt", 1, 1, kSempre, "N"));
  n->AppendChild(AddNode(tcStr, "#1", "sTributacao", 1, 1, kSempre,
                         FPAOwner()->TipoTributacaoRPSToStr(f.TipoTributacaoRPS)));
  n->AppendChild(AddNode(tcDe2, "#1", "nValorTotal", 1, 15, kSempre, v.ValorServicos));
  n->AppendChild(AddNode(tcDe2, "#1", "nValorIss", 1, 15, kSempre, v.ValorIss));
  n->AppendChild(AddNode(tcDe2, "#1", "nValorBaseCalculo", 1, 15, kSempre, v.BaseCalculo));
  n->AppendChild(GerarTomador());
  // Announces how many "Itens" follow in "tItens"; GerarTItens walks the same collection, so the
  // two agree.
  n->AppendChild(AddNode(tcInt, "#1", "iLinhas", 2, 2, kSempre, f.Servico.ItemServico.Count()));
  n->AppendChild(AddNode(tcDe2, "#1", "nIrAliquota", 1, 15, kSempre, v.AliquotaIr));
  n->AppendChild(AddNode(tcDe2, "#1", "nIrValor", 1, 15, kSempre, v.ValorIr));
  n->AppendChild(AddNode(tcDe2, "#1", "nPisPasep", 1, 15, kSempre, v.ValorPis));
  n->AppendChild(AddNode(tcDe2, "#1", "nCofins", 1, 15, kSempre, v.ValorCofins));
  n->AppendChild(AddNode(tcDe2, "#1", "nInss", 1, 15, kSempre, v.ValorInss));
  n->AppendChild(AddNode(tcDe2, "#1", "nCsll", 1, 15, kSempre, v.ValorCsll));
  n->AppendChild(GerarTItens());

  // The other information in pieces of 100 characters (counted as characters, not bytes).
  const std::u32string texto = Utf8ToCodePoints(f.OutrasInformacoes);
  size_t inicio = 0;
  // A text of 250 characters gives pieces of 100, 100 and 50; inicio is then 300 and the loop
  // stops. An empty text still writes sObservacao1, because the end is tested after the element is
  // added, and exactly 100 characters add no empty second piece.
  for (int i = 1; i <= kObservacoes; ++i) {
    const std::u32string pedaco = texto.substr(std::min(inicio, texto.size()), kTamanhoObservacao);
    n->AppendChild(AddNode(tcStr, "#1", "sObservacao" + std::to_string(i), 1, 100, kSempre, CodePointsToUtf8(pedaco)));
    inicio += kTamanhoObservacao;
    if (inicio >= texto.size()) break;
  }
  // With 1050 characters the last 50 are cut and the alert names 1050 and 1000; exactly 1000 fit
  // without an alert.
  if (texto.size() > kTamanhoObservacao * kObservacoes)
    ListaDeAlertas.push_back("sObservacao10: OutrasInformacoes com " + std::to_string(texto.size()) +
                             " caracteres, enviados os primeiros " +
                             std::to_string(kTamanhoObservacao * kObservacoes) + ".");
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Simple::GerarTomador() {
  auto n = CreateElement("tTomador");
  const auto& t = NFSe->Tomador;
  n->AppendChild(AddNode(tcStr, "#1", "sCPFTomador", 1, 14, kPreenchido, OnlyNumber(t.IdentificacaoTomador.CpfCnpj)));
  n->AppendChild(AddNode(tcStr, "#2", "sNomeTomador", 1, 60, kPreenchido, t.RazaoSocial));
  n->AppendChild(AddNode(tcStr, "#2", "sCidadeTomador", 1, 70, kPreenchido, t.Endereco.xMunicipio));
  n->AppendChild(AddNode(tcStr, "#2", "sEnderecoTomador", 1, 80, kPreenchido, t.Endereco.Endereco));
  n->AppendChild(AddNode(tcStr, "#2", "sEmailTomador", 1, 50, kPreenchido, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, "#2", "sUfTomador", 1, 2, kPreenchido, t.Endereco.UF));
  // The element is left out for a taker in the country; the reader takes its absence as snNao.
  if (t.TomadorExterior == snSim) n->AppendChild(AddNode(tcStr, "#2", "sTipoTomador", 1, 1, kPreenchido, "E"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Simple::GerarTItens() {
  auto n = CreateElement("tItens");
  const auto& itens = NFSe->Servico.ItemServico;
  for (int i = 0; i < itens.Count(); ++i) {
    const auto& it = *itens.Items(i);
    auto item = CreateElement("Itens");
    item->AppendChild(AddNode(tcInt, "#55", "iSequencia", 1, 2, kSempre, i + 1));
    // The list item loses its punctuation: "7.02" goes out as "702".
    item->AppendChild(AddNode(tcStr, "#55", "iServico", 1, 6, kSempre, OnlyNumber(it.ItemListaServico)));
    item->AppendChild(AddNode(tcStr, "#55", "sCNAE", 1, 9, kSempre, it.CodigoCnae));
    // No quantity is written. The reader recovers it as total divided by unit value: 150.00 over
    // 50.00 gives 3.
    item->AppendChild(AddNode(tcDe2, "#57", "nValorServico", 1, 15, kSempre, it.ValorUnitario, "Valor da Parcela"));
    item->AppendChild(AddNode(tcStr, "#55", "sDescricao", 1, 140, kSempre, it.Descricao));
    item->AppendChild(AddNode(tcDe2, "#57", "nAliquota", 1, 15, kSempre, it.Aliquota, "Valor da Parcela"));
    item->AppendChild(AddNode(tcDe2, "#57", "nValorIss", 1, 15, kSempre, it.ValorISS, "Valor da Parcela"));
    item->AppendChild(AddNode(tcDe2, "#57", "nValorTotal", 1, 15, kSempre, it.ValorTotal, "Valor da Parcela"));
    n->AppendChild(std::move(item));
  }
  // iSequencia has room for two digits, hence the limit of 99. This is an alert and not a cut: the
  // items beyond it are already in the tree.
  if (itens.Count() > 99) wAlerta("#1", "Itens", "", std::string(ERR_MSG_MAIOR_MAXIMO) + "99");
  return n;
}

}  // namespace vexa
