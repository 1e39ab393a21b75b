/*
 * Writes an invoice in two independent forms. TNFSeW_RLZ builds the nota tree in the writer's own
 * document: GerarXml checks its inputs, clears what an earlier run left, appends the issuer, dates
 * and totals in order, then adds the services and the taker under the same root. TNFSeW_RLZ203
 * builds no nodes here; it wraps the two configuration steps of the ABRASF version 2 writer to
 * control the rate format.
 */
#include "RLZ.GravarXml.hpp"

#include <string>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
// Alert identifiers: the document and its services, the taker.
constexpr const char* kIDNota = "#1";
constexpr const char* kIDTomador = "#2";
// More services than this give an alert (all are written).
constexpr int kMaxServicos = 10;

TVexaVariant Data(TDateTime d) { return TVexaVariant::FromDateTime(d); }

}  // namespace

bool TNFSeW_RLZ::GerarXml() {
  // Checked before anything is cleared, so a failed call leaves the previous document and alerts
  // as they were. The steps below use NFSe without testing it again.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_RLZ.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // A writer can be run more than once: alerts and nodes of the previous invoice must not mix with
  // this one.
  ListaDeAlertas.clear();
  Document().Clear();

  const TNFSe& f = *NFSe;
  const auto& v = f.Servico.Valores;
  // The document keeps the root; n only points to it, which is why the finished tree is not
  // returned.
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("nota"));
  const auto& prestador = f.Prestador;
  // Punctuation is removed before the size is checked: a CNPJ typed as 12.345.678/0001-95 has 18
  // characters, but its 14 digits fit the range 11 to 14.
  n->AppendChild(AddNode(tcStr, kIDNota, "cpfcnpj", 11, 14, kSempre,
                         OnlyNumber(prestador.IdentificacaoPrestador.CpfCnpj)));
  n->AppendChild(AddNode(tcStr, kIDNota, "inscricao", 1, 20, kSempre,
                         OnlyNumber(prestador.IdentificacaoPrestador.InscricaoMunicipal)));
  n->AppendChild(AddNodeCredencial(kIDNota, "chave", 1, 50, kSempre, ChaveAcesso));
  n->AppendChild(AddNode(tcStr, kIDNota, "cep", 1, 10, kSempre, prestador.Endereco.CEP));
  n->AppendChild(AddNode(tcDat, kIDNota, "data", 1, 10, kSempre, Data(f.DataEmissao)));
  n->AppendChild(AddNode(tcStr, kIDNota, "modelo", 1, 10, kSempre, "Eletronica"));
  n->AppendChild(AddNode(tcStr, kIDNota, "serie", 1, 5, kSempre, f.IdentificacaoRps.Serie));
  // The layout has an invoice and a quotation number; the invoice has neither.
  n->AppendChild(AddNode(tcStr, kIDNota, "fatura", 1, 10, kPreenchido, ""));
  n->AppendChild(AddNode(tcStr, kIDNota, "orcamento", 1, 10, kPreenchido, ""));
  n->AppendChild(AddNode(tcDat, kIDNota, "vencimento", 1, 10, kSempre, Data(f.Vencimento)));
  // The four withholdings use kSempre, so a zero amount still has its element.
  n->AppendChild(AddNode(tcDe2, kIDNota, "pis", 1, 15, kSempre, v.ValorPis));
  n->AppendChild(AddNode(tcDe2, kIDNota, "csll", 1, 15, kSempre, v.ValorCsll));
  n->AppendChild(AddNode(tcDe2, kIDNota, "cofins", 1, 15, kSempre, v.ValorCofins));
  n->AppendChild(AddNode(tcDe2, kIDNota, "irff", 1, 15, kSempre, v.ValorIr));
  n->AppendChild(AddNode(tcStr, kIDNota, "situacao", 1, 10, kSempre, "Emitida"));
  // Only snSim gives "Sim"; every other value of the field is written as "Nao".
  n->AppendChild(AddNode(tcStr, kIDNota, "optante", 1, 3, kSempre,
                         f.OptanteSimplesNacional == snSim ? "Sim" : "Nao"));
  // Four decimals here, while the rate inside a servico has two. A rate that is not filled in is
  // left out.
  n->AppendChild(AddNode(tcDe4, kIDNota, "aliquota", 1, 6, kPreenchido, v.Aliquota));
  n->AppendChild(AddNode(tcStr, kIDNota, "texto", 1, 3200, kPreenchido, f.OutrasInformacoes));
  n->AppendChild(GerarServicos());
  n->AppendChild(GerarTomador());
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_RLZ::GerarServicos() {
  auto n = CreateElement("servicos");
  // Moving hands each node from the temporary list to servicos. An invoice without items still
  // gets the servicos element, with no children.
  for (auto& servico : GerarServico()) n->AppendChild(std::move(servico));
  return n;
}

std::vector<std::unique_ptr<TVexaXmlNode>> TNFSeW_RLZ::GerarServico() {
  std::vector<std::unique_ptr<TVexaXmlNode>> r;
  const auto& itens = NFSe->Servico.ItemServico;
  for (int i = 0; i < itens.Count(); ++i) {
    const auto& it = *itens[i];
    auto n = CreateElement("servico");
    n->AppendChild(AddNode(tcDe2, kIDNota, "quantidade", 1, 18, kSempre, it.Quantidade));
    n->AppendChild(AddNode(tcStr, kIDNota, "atividade", 1, 320, kSempre, it.Descricao));
    n->AppendChild(AddNode(tcDe2, kIDNota, "valor", 1, 18, kSempre, it.ValorUnitario));
    // The item's unconditional discount travels as deducao; the RLZ reader puts it back into the
    // same field.
    n->AppendChild(AddNode(tcDe2, kIDNota, "deducao", 1, 18, kSempre, it.DescontoIncondicionado));
    n->AppendChild(AddNode(tcStr, kIDNota, "codigoservico", 1, 5, kSempre, it.ItemListaServico));
    n->AppendChild(AddNode(tcDe2, kIDNota, "aliquota", 1, 6, kPreenchido, it.Aliquota));
    n->AppendChild(AddNode(tcDe2, kIDNota, "inss", 1, 18, kPreenchido, it.ValorINSS));
    // The total is the one stored in the item. It is not recomputed from quantity, price and
    // deduction, so the item must already hold it.
    n->AppendChild(AddNode(tcDe2, kIDNota, "total", 1, 18, kPreenchido, it.ValorTotal));
    r.push_back(std::move(n));
  }
  // Ten services pass without an alert; eleven give a single one, raised after they have all been
  // built.
  if (itens.Count() > kMaxServicos)
    wAlerta(kIDNota, "servico", "",
            "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(kMaxServicos));
  return r;
}

// The tomador element is built even for a taker with no data, and its kSempre fields are then
// written empty. Alerts from here carry kIDTomador, which sets them apart from those of the
// invoice.
std::unique_ptr<TVexaXmlNode> TNFSeW_RLZ::GerarTomador() {
  const auto& t = NFSe->Tomador;
  auto n = CreateElement("tomador");
  n->AppendChild(AddNode(tcStr, kIDTomador, "endereco", 1, 40, kSempre, t.Endereco.Endereco));
  n->AppendChild(AddNode(tcStr, kIDTomador, "numero", 1, 10, kPreenchido, t.Endereco.Numero));
  n->AppendChild(AddNode(tcStr, kIDTomador, "complemento", 1, 20, kPreenchido, t.Endereco.Complemento));
  n->AppendChild(AddNode(tcStr, kIDTomador, "bairro", 1, 40, kSempre, t.Endereco.Bairro));
  n->AppendChild(AddNode(tcStr, kIDTomador, "cep", 1, 10, kSempre, t.Endereco.CEP));
  // The city is written by name, not by code. LerParte in the reader accepts both and tells them
  // apart by their digits.
  n->AppendChild(AddNode(tcStr, kIDTomador, "cidade", 1, 50, kSempre, t.Endereco.xMunicipio));
  n->AppendChild(AddNode(tcStr, kIDTomador, "uf", 1, 2, kSempre, t.Endereco.UF));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nome", 1, 80, kSempre, t.RazaoSocial));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nomefantasia", 1, 40, kPreenchido, t.NomeFantasia));
  n->AppendChild(AddNode(tcStr, kIDTomador, "inscricao", 1, 20, kPreenchido,
                         t.IdentificacaoTomador.InscricaoMunicipal));
  n->AppendChild(AddNode(tcStr, kIDTomador, "cpfcnpj", 11, 14, kSempre,
                         OnlyNumber(t.IdentificacaoTomador.CpfCnpj)));
  // Only digits are kept, so a text such as "ISENTO" becomes empty and, with kPreenchido, the
  // element is left out.
  n->AppendChild(AddNode(tcStr, kIDTomador, "rgie", 1, 20, kPreenchido,
                         OnlyNumber(t.IdentificacaoTomador.InscricaoEstadual)));
  n->AppendChild(AddNode(tcStr, kIDTomador, "email", 1, 40, kPreenchido, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, kIDTomador, "ddd", 1, 2, kPreenchido, t.Contato.DDD));
  // The area code has its own element, so this one takes the local number: "3222-1234" becomes
  // 32221234, exactly the 8 characters allowed.
  n->AppendChild(AddNode(tcStr, kIDTomador, "fone", 1, 8, kPreenchido, OnlyNumber(t.Contato.Telefone)));
  return n;
}

// ---------------------------------------------------------------------------------------
// ABRASF 2.03

void TNFSeW_RLZ203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  // Two decimals are the default, also when there is no owner to ask. The choice is made after the
  // base configuration so that it replaces the format set there.
  const bool quatro = FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("Aliquota4Casas");
  FormatoAliq = quatro ? tcDe4 : tcDe2;
}

void TNFSeW_RLZ203::ConfiguracaoVersao() {
  // The format is saved before the version's rules run and put back afterwards, so whatever they
  // assign to FormatoAliq does not last. Without this, the choice made from Aliquota4Casas could
  // be lost.
  const TVexaTipoCampo formato = FormatoAliq;
  TNFSeW_ABRASFv2::ConfiguracaoVersao();
  FormatoAliq = formato;
}

}  // namespace vexa
