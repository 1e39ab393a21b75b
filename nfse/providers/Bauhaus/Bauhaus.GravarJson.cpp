/*
 * Builds the JSON text of an invoice and checks the fields that must hold whole numbers. GerarXml
 * prepares the output, has GerarDadosNota assemble the tree from the smaller builders and appends
 * the resulting text to ConteudoTxtLinhas. The builders read the shared NFSe pointer and hand
 * their objects over by unique_ptr, so each parent takes ownership of its children. Inteiro reads
 * numbers strictly and Digitos loosely; CamposInteirosInvalidos reports the fields that the
 * builders would otherwise write as 0.
 */
#include "Bauhaus.GravarJson.hpp"

#include <charconv>

#include "VexaBase.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Both tests are needed. The error code catches a text without a leading number and a value beyond
// 64 bits, such as 9223372036854775808; the end pointer catches leftovers, as from_chars reads
// "12a" as 12 and stops at the letter. A minus sign would pass here, so callers hand in digits
// only.
std::optional<int64_t> NumeroDecimal(std::string_view d) {
  int64_t v = 0;
  const auto [fim, erro] = std::from_chars(d.data(), d.data() + d.size(), v);
  if (erro != std::errc() || fim != d.data() + d.size()) return std::nullopt;
  return v;
}

}  // namespace

// Blanks are trimmed only at the ends and each remaining character must be a digit: " 007 " gives
// 7, while "-5", "1.0" and "1 2" give nothing.
std::optional<int64_t> TNFSeW_Bauhaus::Inteiro(std::string_view Texto) {
  const std::string t = Trim(Texto);
  // An empty field counts as 0, so VerificarInteiro does not report it as invalid.
  if (t.empty()) return 0;
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  return NumeroDecimal(t);
}

// Cannot report a failure: "abc", "0" and a number too long for 64 bits all give 0. Use Inteiro
// where the difference matters.
int64_t TNFSeW_Bauhaus::Digitos(std::string_view Texto) {
  const std::string d = OnlyNumber(Texto);
  return d.empty() ? 0 : NumeroDecimal(d).value_or(0);
}

std::optional<TCampoInteiroInvalido> TNFSeW_Bauhaus::VerificarInteiro(std::string_view Codigo, std::string_view Campo,
                                                                     std::string_view Valor) {
  // Tests whether a number was found, not its value, so a field holding 0 passes. The message
  // below quotes the value as received, before trimming.
  if (Inteiro(Valor)) return std::nullopt;
  return TCampoInteiroInvalido{std::string(Codigo),
                               std::string(Campo) + " não é um número inteiro: \"" + std::string(Valor) + "\""};
}

// All three fields are checked without stopping at the first bad one, and the result keeps the
// order number, series, activity code. Municipality codes and CEP are not checked, since Digitos
// takes any text. A field that a builder newly reads through Inteiro needs its check here, or a
// bad value goes out as 0.
std::vector<TCampoInteiroInvalido> TNFSeW_Bauhaus::CamposInteirosInvalidos(const TNFSe& ANFSe) {
  std::vector<TCampoInteiroInvalido> r;
  // The loop variable is a copy because the elements of an initializer list are const; only a copy
  // can be moved from.
  for (auto c : {VerificarInteiro(Cod102, "Número do RPS", ANFSe.IdentificacaoRps.Numero),
                 VerificarInteiro(Cod103, "Série do RPS", ANFSe.IdentificacaoRps.Serie),
                 VerificarInteiro(Cod123, "Código da Atividade", ANFSe.Servico.CodigoTributacaoMunicipio)})
    if (c) r.push_back(std::move(*c));
  return r;
}

bool TNFSeW_Bauhaus::GerarXml() {
  // Must come first: it raises when there is no invoice, and the builders below dereference NFSe
  // unchecked.
  IniciarTexto("TNFSeW_Bauhaus");

  TVexaJSONObject raiz;
  raiz.AddPair("DadosNota", GerarDadosNota());
  ConteudoTxtLinhas.push_back(raiz.ToJSON());
  return true;
}

// The order of the AddPair calls is the order of the members in the text, so keep it when adding
// one.
std::unique_ptr<TVexaJSONObject> TNFSeW_Bauhaus::GerarDadosNota() {
  const TNFSe& n = *NFSe;
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("MunicipioPrestacao", Digitos(n.Servico.CodigoMunicipio));
  // The model's conversion gives a text and the layout wants a number; a code that is not all
  // digits becomes 0.
  o->AddPair("NaturezaOperacao", Inteiro(NaturezaOperacaoToStr(n.NaturezaOperacao)).value_or(0));
  // Only stRetencao gives "S"; every other state is written as "N".
  o->AddPair("IssRetido", n.Servico.Valores.IssRetido == stRetencao ? "S" : "N");
  o->AddPair("Observacoes", n.OutrasInformacoes);
  o->AddPair("Atividade", GerarAtividade());
  o->AddPair("Prestador", GerarPrestador());
  o->AddPair("Tomador", GerarTomador());
  o->AddPair("Rps", GerarRps());
  o->AddPair("Servicos", GerarServicos());
  o->AddPair("Valores", GerarValores());
  return o;
}

// Codigo is a number and loses leading zeros ("0107" gives 107); the other two codes stay texts,
// so "01.05" keeps its zero and its dot.
std::unique_ptr<TVexaJSONObject> TNFSeW_Bauhaus::GerarAtividade() {
  const TDadosServico& s = NFSe->Servico;
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("Codigo", Inteiro(s.CodigoTributacaoMunicipio).value_or(0));
  o->AddPair("CodigoCnae", s.CodigoCnae);
  o->AddPair("CodigoLc116", s.ItemListaServico);
  return o;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_Bauhaus::GerarPrestador() {
  auto o = std::make_unique<TVexaJSONObject>();
  // Digits only, yet still a text, so leading zeros survive: "0012-3" gives "00123".
  o->AddPair("InscricaoMunicipal", OnlyNumber(NFSe->Prestador.IdentificacaoPrestador.InscricaoMunicipal));
  return o;
}

// The test for a taker abroad comes first and so wins over the document: tpPJforaPais gives "E"
// even when a CPF is filled in. NrDocumento is passed on as it stands, punctuation included.
std::unique_ptr<TVexaJSONObject> TNFSeW_Bauhaus::GerarTomador() {
  const TDadosTomador& t = NFSe->Tomador;
  const TIdentificacao& id = t.IdentificacaoTomador;
  auto o = std::make_unique<TVexaJSONObject>();
  // The kind the document states: a CPF is a person's whatever Tipo says.
  o->AddPair("TipoPessoa", id.Tipo == tpPJforaPais ? "E" : id.PessoaFisica() ? "F" : "J");
  o->AddPair("NrDocumento", t.IdentificacaoTomador.CpfCnpj);
  o->AddPair("RazaoSocial", t.RazaoSocial);
  o->AddPair("Endereco", GerarTomadorEndereco());
  o->AddPair("Contato", GerarTomadorContato());
  return o;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_Bauhaus::GerarTomadorEndereco() {
  const TEndereco& e = NFSe->Tomador.Endereco;
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("Logradouro", e.Endereco);
  o->AddPair("Numero", e.Numero);
  o->AddPair("Complemento", e.Complemento);
  o->AddPair("Bairro", e.Bairro);
  o->AddPair("Municipio", Digitos(e.CodigoMunicipio));
  o->AddPair("Cep", Digitos(e.CEP));
  return o;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_Bauhaus::GerarTomadorContato() {
  const TContato& c = NFSe->Tomador.Contato;
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("Telefone", c.Telefone);
  o->AddPair("Email", c.Email);
  return o;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_Bauhaus::GerarRps() {
  const TNFSe& n = *NFSe;
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("Numero", Inteiro(n.IdentificacaoRps.Numero).value_or(0));
  o->AddPair("Serie", Inteiro(n.IdentificacaoRps.Serie).value_or(0));
  // Fixed: every RPS goes out as type 1, whatever the invoice says.
  o->AddPair("Tipo", 1);
  // A date value of 0 or less counts as absent and gives an empty text; otherwise the time of day
  // is dropped.
  o->AddPair("DataEmissao", n.DataEmissaoRps > 0 ? FormatDateTime("yyyy-mm-dd", n.DataEmissaoRps) : std::string());
  return o;
}

std::unique_ptr<TVexaJSONArray> TNFSeW_Bauhaus::GerarServicos() {
  const TItemServicoCollection& itens = NFSe->Servico.ItemServico;
  auto a = std::make_unique<TVexaJSONArray>();
  for (int i = 0; i < itens.Count(); ++i) {
    const TItemServicoCollectionItem& item = *itens.Items(i);
    auto o = std::make_unique<TVexaJSONObject>();
    o->AddPair("Unidade", item.Unidade);
    o->AddPair("Quantidade", item.Quantidade);
    o->AddPair("Descricao", item.Descricao);
    o->AddPair("ValorUnitario", item.ValorUnitario);
    // Ownership passes to the array and o is null afterwards, so all members have to be added
    // before this call.
    a->AddElementJSON(std::move(o));
  }
  return a;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_Bauhaus::GerarValores() {
  const TValores& v = NFSe->Servico.Valores;
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("ValorServicos", v.ValorServicos);
  o->AddPair("ValorDeducoes", v.ValorDeducoes);
  // Written as a constant 0; no field of the invoice feeds it.
  o->AddPair("ValorOutrasDeducoes", 0);
  o->AddPair("ValorPis", v.ValorPis);
  o->AddPair("ValorCofins", v.ValorCofins);
  o->AddPair("ValorInss", v.ValorInss);
  o->AddPair("ValorIr", v.ValorIr);
  o->AddPair("ValorCsll", v.ValorCsll);
  o->AddPair("OutrasRetencoes", v.OutrasRetencoes);
  o->AddPair("DescontoIncondicionado", v.DescontoIncondicionado);
  o->AddPair("DescontoCondicionado", v.DescontoCondicionado);
  o->AddPair("BaseCalculo", v.BaseCalculo);
  o->AddPair("Aliquota", v.Aliquota);
  o->AddPair("ValorIss", v.ValorIss);
  // The same net amount is written again at the end as ValorTotalNota, so a change to its source
  // concerns both members.
  o->AddPair("ValorLiquidoNota", v.ValorLiquidoNfse);
  o->AddPair("ValorTotalTributos", v.ValorTotalTributos);
  // Taken from the invoice itself, not from the service's values as the other amounts are.
  o->AddPair("ValorCredito", NFSe->ValorCredito);
  // The layout's total is the net amount, not the amount of the services.
  o->AddPair("ValorTotalNota", v.ValorLiquidoNfse);
  return o;
}

}  // namespace vexa
