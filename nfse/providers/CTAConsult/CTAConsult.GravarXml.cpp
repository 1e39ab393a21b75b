/*
 * Turns one invoice into the "nfse" tree held in Document(). GerarXml checks its inputs, empties
 * the alerts and the tree, then appends the groups in a fixed order. The group builders read NFSe,
 * return a detached node held by unique_ptr and pass it to its parent through AppendChild. None of
 * them tests NFSe or FPAOwner() again, so they depend on the check made at the start. The provider
 * turns the tax type, the deduction type and the yes/no values into text, so those codes follow
 * its tables and not this writer.
 */
#include "CTAConsult.GravarXml.hpp"

#include <string>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.TOM.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr const char* kID = "#1";
// More items (or federal taxes) than this give one alert; all are written.
constexpr int kMaxOcorrencias = 99;

// The callers compare with > once their loop is over, so 99 entries raise nothing and a 100th
// raises the alert a single time.
void AlertaOcorrencias(TNFSeW_CTAConsult& W, const char* ATag) {
  W.wAlerta("#", ATag, "",
            "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(kMaxOcorrencias));
}

}  // namespace

std::string TNFSeW_CTAConsult::TipoPessoa(const TIdentificacao& AId) { return AId.PessoaFisica() ? "1" : "2"; }

// Trim lets a code padded with blanks still convert, and the default of 0 keeps a malformed code
// from stopping the whole document.
std::string TNFSeW_CTAConsult::CodigoTOM(const std::string& CodigoMunicipio) {
  return CodIBGEToCodTOM(StrToIntDef(Trim(CodigoMunicipio), 0));
}

bool TNFSeW_CTAConsult::GerarXml() {
  // The builders dereference the invoice and ask the provider for codes without further tests, so
  // both must be present before anything is cleared or built.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_CTAConsult.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // Alerts and tree belong to the writer and would outlive an earlier call; clearing both keeps
  // two invoices from mixing when the same writer runs again.
  ListaDeAlertas.clear();
  Document().Clear();

  // The document owns the root from here on; n is a plain pointer used for appending and must not
  // be deleted.
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("nfse"));
  n->AppendChild(GerarPrestador());
  n->AppendChild(GerarTomador());
  // GerarParte writes its fields even when they are empty, so without this test an invoice with no
  // intermediary would still carry a hollow "intermediador" group.
  if (!NFSe->Intermediario.Identificacao.CpfCnpj.empty()) n->AppendChild(GerarIntermediador());
  n->AppendChild(GerarAtividadeExecutada());
  n->AppendChild(GerarDeducoes());
  n->AppendChild(GerarDetalhamentoNota());
  return true;
}

// Used for all three parties. The value goes out as typed, so punctuation counts towards the size:
// a CPF with its dots and dash has 14 characters against the 11 declared for "cpf".
void TNFSeW_CTAConsult::GerarDocumento(TVexaXmlNode& ANode, const TIdentificacao& AId) {
  const std::string tipo = TipoPessoa(AId);
  ANode.AppendChild(AddNode(tcStr, kID, "tipoPessoa", 1, 1, kSempre, tipo));
  // Depends on the exact text TipoPessoa returns; changing its codes there means changing this
  // comparison too, or persons would be written under "cnpj".
  if (tipo == "1")
    ANode.AppendChild(AddNode(tcStr, kID, "cpf", 11, 11, kSempre, AId.CpfCnpj));
  else
    ANode.AppendChild(AddNode(tcStr, kID, "cnpj", 14, 14, kSempre, AId.CpfCnpj));
}

// The fields here use kSempre, so an issuer or intermediary without e-mail or telephone still gets
// those elements, empty. GerarTomador leaves them out instead, which is why it does not share this
// method.
std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarParte(const char* ATag, const TIdentificacao& AId,
                                                            const std::string& RazaoSocial, const TEndereco& Endereco,
                                                            const TContato& Contato) {
  auto n = CreateElement(ATag);
  GerarDocumento(*n, AId);
  n->AppendChild(AddNode(tcStr, kID, "inscricaoMunicipal", 1, 16, kSempre, AId.InscricaoMunicipal));
  n->AppendChild(AddNode(tcStr, kID, "razaoSocial", 1, 60, kSempre, RazaoSocial));
  n->AppendChild(GerarEndereco(Endereco));
  n->AppendChild(AddNode(tcStr, kID, "email", 1, 100, kSempre, Contato.Email));
  n->AppendChild(AddNode(tcStr, kID, "telefoneDdd", 1, 2, kSempre, Contato.DDD));
  n->AppendChild(AddNode(tcStr, kID, "telefoneNumero", 1, 10, kSempre, Contato.Telefone));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarPrestador() {
  const auto& p = NFSe->Prestador;
  return GerarParte("prestador", p.IdentificacaoPrestador, p.RazaoSocial, p.Endereco, p.Contato);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarIntermediador() {
  const auto& i = NFSe->Intermediario;
  return GerarParte("intermediador", i.Identificacao, i.RazaoSocial, i.Endereco, i.Contato);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarTomador() {
  const auto& t = NFSe->Tomador;
  const std::string& doc = t.IdentificacaoTomador.CpfCnpj;
  auto n = CreateElement("tomador");
  n->AppendChild(AddNode(tcStr, kID, "tomadorIdentificado", 1, 1, kSempre, doc.empty() ? "2" : "1"));
  // The test is on the raw text: a document made of a single blank is not empty and takes the full
  // branch below.
  if (doc.empty()) return n;
  GerarDocumento(*n, t.IdentificacaoTomador);
  // Registration, e-mail, telephone and nickname disappear when blank, while the taker's name and
  // address are written in any case.
  n->AppendChild(
      AddNode(tcStr, kID, "inscricaoMunicipal", 1, 16, kPreenchido, t.IdentificacaoTomador.InscricaoMunicipal));
  n->AppendChild(AddNode(tcStr, kID, "razaoSocial", 1, 60, kSempre, t.RazaoSocial));
  n->AppendChild(GerarEndereco(t.Endereco));
  n->AppendChild(AddNode(tcStr, kID, "email", 1, 100, kPreenchido, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, kID, "telefoneDdd", 1, 2, kPreenchido, t.Contato.DDD));
  n->AppendChild(AddNode(tcStr, kID, "telefoneNumero", 1, 10, kPreenchido, t.Contato.Telefone));
  n->AppendChild(AddNode(tcStr, kID, "apelido", 1, 60, kPreenchido, t.NomeFantasia));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarEndereco(const TEndereco& e) {
  auto n = CreateElement("endereco");
  // Street and number share one element, as no separate number is written: "Rua A" and "10" give
  // "Rua A, 10". The size of 60 applies to the joined text.
  n->AppendChild(AddNode(tcStr, kID, "logradouro", 1, 60, kSempre, e.Endereco + ", " + e.Numero));
  n->AppendChild(AddNode(tcStr, kID, "complemento", 1, 60, kSempre, e.Complemento));
  n->AppendChild(AddNode(tcStr, kID, "bairro", 1, 60, kSempre, e.Bairro));
  n->AppendChild(AddNode(tcStr, kID, "cep", 1, 8, kSempre, e.CEP));
  n->AppendChild(AddNode(tcStr, kID, "codigoMunipio", 1, 5, kSempre, CodigoTOM(e.CodigoMunicipio)));
  n->AppendChild(AddNode(tcStr, kID, "descricaoMunicipio", 1, 60, kSempre, e.xMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "codigoEstado", 2, 2, kSempre, e.UF));
  // The invoice's two-letter UF fills both the code and the description, hence the size of 2 for
  // each.
  n->AppendChild(AddNode(tcStr, kID, "descricaoEstado", 2, 2, kSempre, e.UF));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarAtividadeExecutada() {
  const auto& s = NFSe->Servico;
  auto n = CreateElement("atividadeExecutada");
  // Only the digits are kept, so an item such as "14.01" becomes "1401" and fits the 5 characters.
  n->AppendChild(AddNode(tcStr, kID, "codigoServico", 1, 5, kSempre, OnlyNumber(s.ItemListaServico)));
  // The same text is written again as "descricaoNota" with a size of 256; one of 150 characters
  // fits there but is over the 100 allowed here.
  n->AppendChild(AddNode(tcStr, kID, "descricaoServico", 1, 100, kSempre, TrocarQuebraDeLinha(s.Discriminacao)));
  n->AppendChild(AddNode(tcStr, kID, "codigoAtividade", 1, 20, kSempre, s.CodigoCnae));
  n->AppendChild(AddNode(tcStr, kID, "descricaoAtividade", 1, 100, kSempre, s.Descricao));
  n->AppendChild(GerarLocalPrestacao());
  // The code comes from the provider's table: with this family's provider ttTributavel gives "4".
  n->AppendChild(AddNode(tcStr, kID, "tipoTributacao", 1, 1, kSempre, FPAOwner()->TributacaoToStr(s.Tributacao)));
  n->AppendChild(AddNode(tcStr, kID, "tipoRecolhimento", 1, 1, kSempre, NFSe->TipoRecolhimento));
  n->AppendChild(AddNode(tcDe4, kID, "aliquota", 1, 7, kSempre, s.Valores.Aliquota));
  return n;
}

// The place comes from the service's own state and municipality, not from the address of a party,
// so it can differ from both.
std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarLocalPrestacao() {
  const auto& s = NFSe->Servico;
  auto n = CreateElement("localPrestacao");
  n->AppendChild(AddNode(tcStr, kID, "codigoEstado", 2, 2, kSempre, s.UFPrestacao));
  n->AppendChild(AddNode(tcStr, kID, "descricaoEstado", 2, 2, kSempre, s.UFPrestacao));
  n->AppendChild(AddNode(tcStr, kID, "codigoMunipio", 1, 5, kSempre, CodigoTOM(s.CodigoMunicipio)));
  n->AppendChild(AddNode(tcStr, kID, "descricaoMunicipio", 1, 60, kSempre, s.MunicipioPrestacaoServico));
  return n;
}

// Only the kind of deduction stands here; the deducted amount is written by GerarTotais.
std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarDeducoes() {
  auto n = CreateElement("deducoes");
  n->AppendChild(
      AddNode(tcStr, kID, "tipo", 1, 1, kSempre, FPAOwner()->TipoDeducaoToStr(NFSe->Servico.Valores.TipoDeducao)));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarDetalhamentoNota() {
  auto n = CreateElement("detalhamentoNota");
  n->AppendChild(
      AddNode(tcStr, kID, "descricaoNota", 1, 256, kSempre, TrocarQuebraDeLinha(NFSe->Servico.Discriminacao)));
  n->AppendChild(GerarItensServico());
  n->AppendChild(GerarTotais());
  // The tax group is left out when there are no taxes, unlike "itensServico", which is appended
  // even with no items in it.
  if (NFSe->Servico.Imposto.Count() > 0) n->AppendChild(GerarImpostosFederais());
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarItensServico() {
  const auto& itens = NFSe->Servico.ItemServico;
  auto n = CreateElement("itensServico");
  for (int i = 0; i < itens.Count(); ++i) {
    const auto& it = *itens[i];
    auto item = CreateElement("item");
    // Numbering starts at 1 and follows the order of the list: index 0 gives nItem "1".
    item->SetAttribute("nItem", std::to_string(i + 1));
    item->AppendChild(AddNode(tcStr, kID, "tributavel", 1, 5, kSempre, FPAOwner()->SimNaoToStr(it.Tributavel)));
    item->AppendChild(AddNode(tcStr, kID, "descricao", 1, 60, kSempre, it.Descricao));
    item->AppendChild(AddNode(tcInt, kID, "quantidade", 1, 4, kSempre, it.Quantidade));
    item->AppendChild(AddNode(tcDe2, kID, "valorUnitario", 1, 15, kSempre, it.ValorUnitario));
    item->AppendChild(AddNode(tcDe2, kID, "valorTotal", 1, 15, kSempre, it.ValorTotal));
    n->AppendChild(std::move(item));
  }
  if (itens.Count() > kMaxOcorrencias) AlertaOcorrencias(*this, "item");
  return n;
}

// The amounts are copied from the invoice and not summed from the items, so they must be filled in
// beforehand. The note's total is the net value, and the deductions supply both the deduction
// total and the reduction of the tax base.
std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarTotais() {
  const auto& v = NFSe->Servico.Valores;
  auto n = CreateElement("totais");
  n->AppendChild(AddNode(tcDe2, kID, "valotTotalNota", 1, 15, kSempre, v.ValorLiquidoNfse));
  n->AppendChild(AddNode(tcDe2, kID, "valorTotalServico", 1, 15, kSempre, v.ValorServicos));
  n->AppendChild(AddNode(tcDe2, kID, "valorTotalDeducao", 1, 15, kSempre, v.ValorDeducoes));
  n->AppendChild(AddNode(tcDe2, kID, "valorTotalISS", 1, 15, kSempre, v.ValorIss));
  n->AppendChild(AddNode(tcDe2, kID, "valorReducaoBC", 1, 15, kSempre, v.ValorDeducoes));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_CTAConsult::GerarImpostosFederais() {
  const auto& impostos = NFSe->Servico.Imposto;
  auto n = CreateElement("impostosFederais");
  // Same scheme as the service items: numbered from 1, with the count checked only after all
  // entries are written.
  for (int i = 0; i < impostos.Count(); ++i) {
    const auto& imp = *impostos[i];
    auto imposto = CreateElement("imposto");
    imposto->SetAttribute("nItem", std::to_string(i + 1));
    imposto->AppendChild(AddNode(tcInt, kID, "codigoImposto", 1, 4, kSempre, imp.Codigo));
    imposto->AppendChild(AddNode(tcStr, kID, "descricaoImposto", 1, 60, kSempre, imp.Descricao));
    imposto->AppendChild(AddNode(tcDe4, kID, "aliquota", 1, 8, kSempre, imp.Aliquota));
    imposto->AppendChild(AddNode(tcDe2, kID, "valorImposto", 1, 15, kSempre, imp.Valor));
    n->AppendChild(std::move(imposto));
  }
  if (impostos.Count() > kMaxOcorrencias) AlertaOcorrencias(*this, "imposto");
  return n;
}

}  // namespace vexa
