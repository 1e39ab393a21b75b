/*
 * Builds the XML of one invoice in one of two forms, a full emission or a shorter substitution.
 * GerarXml resets the writer's state, copies the RPS number into the invoice's ID and picks the
 * form by whether a replaced invoice is named. Both builders take their values from the shared
 * NFSe pointer and get their service items from the same pair of item methods, steered by a flag.
 * Each builder returns a tree that its caller attaches, so ownership moves upwards until the
 * document holds the root.
 */
#include "SoftPlan.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrence rule of the writer base: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;

}  // namespace

bool TNFSeW_SoftPlan::GerarXml() {
  if (!NFSe) throw EVexaNFSeException("TNFSeW_SoftPlan.GerarXml: NFSe não informada");
  // Configuration, alerts and document are set afresh on each call, so a writer used twice does
  // not mix alerts or nodes of the earlier invoice into the new one.
  Configuracao();
  ListaDeAlertas.clear();
  Document().Clear();
  // Must come before the builders run, since both write "identificacao" from InfID.ID. It changes
  // the caller's invoice: whatever ID it held is overwritten.
  NFSe->InfID.ID = NFSe->IdentificacaoRps.Numero;
  // An empty NfseSubstituida gives the emission form. Any text in it, for example "123", gives the
  // substitution form with nuNotaFiscal 123.
  Document().SetRootElement(NFSe->NfseSubstituida.empty() ? GerarXmlEnvio() : GerarXmlSubstituicao());
  return true;
}

// The order of the AppendChild calls is the order of the elements in the document, and it is
// alphabetical, so a new element belongs at its alphabetical place. The "#" labels skip 3 and 24,
// where the two unwritten substitution amounts would stand, and 14, which is the place of the item
// list.
std::unique_ptr<TVexaXmlNode> TNFSeW_SoftPlan::GerarXmlEnvio() {
  const TNFSe& f = *NFSe;
  const auto& t = f.Tomador;
  const auto& v = f.Servico.Valores;
  auto n = CreateElement("xmlProcessamentoNfpse");
  n->AppendChild(AddNode(tcStr, "#1", "bairroTomador", 0, 60, kSempre, t.Endereco.Bairro));
  n->AppendChild(AddNode(tcDe2, "#2", "baseCalculo", 1, 15, kSempre, v.BaseCalculo));
  // baseCalculoSubstituicao and valorISSQNSubstituicao are always zero: never written.
  n->AppendChild(AddNode(tcStr, "#4", "cfps", 4, 4, kSempre, f.Servico.CFPS));
  n->AppendChild(AddNode(tcStr, "#5", "codigoMunicipioTomador", 7, 7, kPreenchido, t.Endereco.CodigoMunicipio));
  n->AppendChild(AddNode(tcStr, "#6", "codigoPostalTomador", 8, 8, kSempre, t.Endereco.CEP));
  n->AppendChild(AddNode(tcStr, "#7", "complementoEnderecoTomador", 1, 30, kPreenchido, t.Endereco.Complemento));
  n->AppendChild(AddNode(tcStr, "#8", "dadosAdicionais", 0, 600, kPreenchido, f.OutrasInformacoes));
  n->AppendChild(AddNode(tcDat, "#9", "dataEmissao", 1, 10, kSempre, f.DataEmissao));
  n->AppendChild(AddNode(tcStr, "#10", "emailTomador", 6, 500, kSempre, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, "#11", "identificacao", 1, 10, kSempre, f.InfID.ID));
  // Punctuation is stripped, so a number typed as "123.456.789-09" goes out as "12345678909". The
  // reader later puts this bare form into the invoice.
  n->AppendChild(
      AddNode(tcStr, "#12", "identificacaoTomador", 0, 20, kSempre, OnlyNumber(t.IdentificacaoTomador.CpfCnpj)));
  n->AppendChild(AddNode(tcStr, "#13", "inscricaoMunicipalTomador", 0, 30, kPreenchido,
                         t.IdentificacaoTomador.InscricaoMunicipal));
  n->AppendChild(GerarItensServico(false));
  n->AppendChild(AddNode(tcStr, "#15", "logradouroTomador", 0, 60, kSempre, t.Endereco.Endereco));
  n->AppendChild(AddNode(tcStr, "#16", "nomeMunicipioTomador", 0, 60, kPreenchido, t.Endereco.xMunicipio));
  // The value comes from the issuer's settings through ChaveAutoriz and not from the invoice, so
  // the same invoice written for another issuer carries another number.
  n->AppendChild(AddNodeCredencial("#17", "numeroAEDF", 6, 7, kSempre, ChaveAutoriz));
  n->AppendChild(AddNode(tcStr, "#18", "numeroEnderecoTomador", 0, 9, kPreenchido, t.Endereco.Numero));
  n->AppendChild(AddNode(tcInt, "#19", "paisTomador", 0, 9, kPreenchido, t.Endereco.CodigoPais));
  n->AppendChild(AddNode(tcStr, "#20", "razaoSocialTomador", 0, 80, kSempre, t.RazaoSocial));
  // Only digits are sent: "(11) 2222-3333" becomes "1122223333", exactly the ten allowed here.
  // Without any digit the element is left out.
  n->AppendChild(AddNode(tcStr, "#21", "telefoneTomador", 0, 10, kPreenchido, OnlyNumber(t.Contato.Telefone)));
  n->AppendChild(AddNode(tcStr, "#22", "ufTomador", 2, 2, kPreenchido, t.Endereco.UF));
  n->AppendChild(AddNode(tcDe2, "#23", "valorISSQN", 1, 15, kSempre, v.ValorIss));
  n->AppendChild(AddNode(tcDe2, "#25", "valorTotalServicos", 1, 15, kSempre, v.ValorServicos));
  return n;
}

// Carries contact and address data, texts and the number of the replaced invoice, but no amounts,
// issue date, CFPS or customer tax number. An invoice read back from this form therefore has none
// of those from the document.
std::unique_ptr<TVexaXmlNode> TNFSeW_SoftPlan::GerarXmlSubstituicao() {
  const TNFSe& f = *NFSe;
  const auto& t = f.Tomador;
  auto n = CreateElement("xmlProcessamentoNfpseSubstituta");
  n->AppendChild(AddNode(tcStr, "#1", "bairroTomador", 0, 60, kSempre, t.Endereco.Bairro));
  n->AppendChild(AddNode(tcStr, "#2", "codigoPostalTomador", 8, 8, kSempre, t.Endereco.CEP));
  n->AppendChild(AddNode(tcStr, "#3", "complementoEnderecoTomador", 1, 30, kPreenchido, t.Endereco.Complemento));
  n->AppendChild(AddNode(tcStr, "#4", "dadosAdicionais", 0, 600, kPreenchido, f.OutrasInformacoes));
  n->AppendChild(AddNode(tcStr, "#5", "emailTomador", 6, 500, kSempre, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, "#6", "identificacao", 1, 10, kSempre, f.InfID.ID));
  n->AppendChild(AddNode(tcStr, "#7", "inscricaoMunicipalTomador", 0, 30, kPreenchido,
                         t.IdentificacaoTomador.InscricaoMunicipal));
  n->AppendChild(GerarItensServico(true));
  n->AppendChild(AddNode(tcStr, "#9", "logradouroTomador", 0, 60, kSempre, t.Endereco.Endereco));
  n->AppendChild(AddNodeCredencial("#10", "numeroAEDF", 6, 7, kSempre, ChaveAutoriz));
  n->AppendChild(AddNode(tcStr, "#11", "numeroEnderecoTomador", 0, 9, kPreenchido, t.Endereco.Numero));
  // This element is what links the two invoices. GerarXml enters this form only when the field is
  // filled, so it is never empty here.
  n->AppendChild(AddNode(tcInt, "#12", "nuNotaFiscal", 0, 9, kSempre, f.NfseSubstituida));
  n->AppendChild(AddNode(tcStr, "#13", "razaoSocialTomador", 0, 80, kSempre, t.RazaoSocial));
  n->AppendChild(AddNode(tcStr, "#14", "telefoneTomador", 0, 10, kPreenchido, OnlyNumber(t.Contato.Telefone)));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_SoftPlan::GerarItensServico(bool Substituicao) {
  auto n = CreateElement("itensServico");
  const auto& itens = NFSe->Servico.ItemServico;
  // Items keep the order of the collection. With no items the loop does nothing and the empty
  // element is still returned.
  for (int i = 0; i < itens.Count(); ++i) n->AppendChild(GerarItemServico(*itens.Items(i), Substituicao));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_SoftPlan::GerarItemServico(const TItemServicoCollectionItem& it,
                                                                bool Substituicao) {
  auto n = CreateElement("itemServico");
  // The substitution form needs the description alone, so it returns before the rate, amounts and
  // codes are added.
  if (Substituicao) {
    n->AppendChild(AddNode(tcStr, "#4", "descricaoServico", 0, 1500, kSempre, it.Descricao));
    return n;
  }
  // The rate goes as a fraction: a percentage (2.5) and a fraction (0.025) both give
  // 0.0250, so the rate read back from a document is written again unchanged.
  n->AppendChild(AddNode(tcDe4, "#1", "aliquota", 1, 6, kSempre, NormatizarAliquota(it.Aliquota, true)));
  n->AppendChild(AddNode(tcDe4, "#2", "baseCalculo", 1, 15, kSempre, it.BaseCalculo));
  n->AppendChild(AddNode(tcStr, "#3", "cst", 1, 5, kSempre, it.CodServ));
  n->AppendChild(AddNode(tcStr, "#4", "descricaoServico", 0, 1500, kSempre, it.Descricao));
  // idCnae wins when filled and CodigoCnae is the fallback: "1234" with "62015" writes 1234, while
  // an empty idCnae writes 62015. The reader stores the element in idCnae, so a second writing
  // gives the same value.
  n->AppendChild(AddNode(tcStr, "#5", "idCNAE", 0, 5, kSempre, it.idCnae.empty() ? it.CodigoCnae : it.idCnae));
  n->AppendChild(AddNode(tcDe2, "#6", "quantidade", 1, 8, kSempre, it.Quantidade));
  // Total and unit value are written as the invoice holds them; nothing here multiplies quantity
  // by unit value. Items carry four decimals where the document totals carry two.
  n->AppendChild(AddNode(tcDe4, "#7", "valorTotal", 1, 15, kSempre, it.ValorTotal));
  n->AppendChild(AddNode(tcDe4, "#8", "valorUnitario", 1, 15, kSempre, it.ValorUnitario));
  return n;
}

}  // namespace vexa
