/*
 * Writes one invoice as a JSON document for a REST service. GerarXml is the entry: it prepares the
 * text output, has GerarDadosNota build the object tree and stores the serialised result.
 * GerarDadosNota takes its nested parts from the taker and item builders, each of which returns a
 * new object whose ownership passes to its parent. The builders share nothing but the NFSe
 * pointer, which they dereference unchecked, so it must be set before one is called directly.
 */
#include "eISS.GravarJson.hpp"

#include "VexaBase.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// The whole number a text holds, 0 when it holds none.
int Inteiro(const std::string& ATexto) { return StrToIntDef(Trim(ATexto), 0); }

}  // namespace

void TNFSeW_eISS::Configuracao() { TNFSeWClass::Configuracao(); }

bool TNFSeW_eISS::GerarXml() {
  IniciarTexto("TNFSeW_eISS");
  // Accents are removed from the finished text, so this reaches every value at once and the
  // builders need not care about it.
  ConteudoTxtLinhas.push_back(TiraAcentos(GerarDadosNota()->ToJSON()));
  return true;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_eISS::GerarDadosNota() {
  const TNFSe& n = *NFSe;
  const TValores& v = n.Servico.Valores;
  const std::string& municipioPrestador = n.Prestador.Endereco.CodigoMunicipio;

  auto nota = std::make_unique<TVexaJSONObject>();
  // Month and year come from the issue date, not from a separate competence field: an invoice
  // issued on 5 March 2024 gives 3 and 2024. "Vencimento" below uses that date too.
  nota->AddPair("MesPrestacao", MonthOf(n.DataEmissao));
  nota->AddPair("AnoPrestacao", YearOf(n.DataEmissao));
  nota->AddPair("CodigoServico", n.Servico.ItemListaServico);
  // The provider's own municipality is written as the place of service.
  nota->AddPair("CodigoIbgeMunicipioPrestacao", Inteiro(municipioPrestador));
  nota->AddPair("Vencimento", FormatDateTime("dd/mm/yyyy", n.DataEmissao));
  // The codes are compared as texts, unlike the integer above: two empty codes give false, while
  // one empty and one filled give true.
  nota->AddPair("ForaDoMunicipio", municipioPrestador != n.Tomador.Endereco.CodigoMunicipio);
  nota->AddPair("Valor", v.ValorServicos);
  nota->AddPair("ValorDeducao", v.ValorDeducoes);
  nota->AddPair("ValorDescontoCondicional", v.DescontoCondicionado);
  nota->AddPair("ValorDescontoIncondicional", v.DescontoIncondicionado);
  nota->AddPair("ValorPis", v.ValorPis);
  nota->AddPair("ValorCofins", v.ValorCofins);
  nota->AddPair("ValorIrrf", v.ValorIr);
  nota->AddPair("ValorInss", v.ValorInss);
  nota->AddPair("ValorCsll", v.ValorCsll);
  nota->AddPair("ValorOutrasRetencoes", v.OutrasRetencoes);
  nota->AddPair("Aliquota", v.Aliquota);
  nota->AddPair("Tributacao", FPAOwner()->TributacaoToStr(n.Servico.Tributacao));
  nota->AddPair("PercentualIbpt", 0);
  nota->AddPair("Observacoes", n.OutrasInformacoes);
  nota->AddPair("PaisPrestacao", n.Servico.CodigoPais);
  nota->AddPair("CodigoArt", n.ConstrucaoCivil.Art);
  nota->AddPair("MatriculaCei", n.ConstrucaoCivil.nCei);
  nota->AddPair("Correlacao", n.IdentificacaoRps.Numero);
  nota->AddPair("Tomador", GerarTomador());
  nota->AddPair("TomadorPais", n.Tomador.Endereco.xPais);
  nota->AddPair("Itens", GerarItens());

  auto documento = std::make_unique<TVexaJSONObject>();
  // The move hands the invoice object to the document; "nota" is null afterwards and must not be
  // used.
  documento->AddPair("NotaFiscal", std::move(nota));
  return documento;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_eISS::GerarTomador() {
  const TDadosTomador& t = NFSe->Tomador;
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("Ccm", t.IdentificacaoTomador.InscricaoMunicipal);
  o->AddPair("Documento", GerarTomadorDocumento());
  o->AddPair("Nome", t.RazaoSocial);
  o->AddPair("RgIe", t.IdentificacaoTomador.InscricaoEstadual);
  o->AddPair("Telefone", t.Contato.Telefone);
  o->AddPair("Email", t.Contato.Email);
  o->AddPair("Endereco", GerarTomadorEndereco());
  return o;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_eISS::GerarTomadorDocumento() {
  const TIdentificacao& id = NFSe->Tomador.IdentificacaoTomador;
  auto o = std::make_unique<TVexaJSONObject>();
  // The kind the document states: a CPF is a person's, a CNPJ a company's, whatever Tipo
  // says (TIdentificacao::PessoaFisica).
  o->AddPair("Tipo", id.Tipo == tpPJforaPais ? "3" : id.PessoaFisica() ? "1" : "2");
  // The document goes out as stored, punctuation included, unlike the postal code, which is
  // reduced to its digits.
  o->AddPair("Valor", id.CpfCnpj);
  return o;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_eISS::GerarTomadorEndereco() {
  const TEndereco& e = NFSe->Tomador.Endereco;
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("Logradouro", e.Endereco);
  o->AddPair("Numero", e.Numero);
  o->AddPair("Complemento", e.Complemento);
  o->AddPair("Bairro", e.Bairro);
  // The postal code's digits: "01001-000" is the code 1001000, not "no number".
  o->AddPair("Cep", Inteiro(OnlyNumber(e.CEP)));
  o->AddPair("Cidade", e.xMunicipio);
  o->AddPair("Estado", e.UF);
  o->AddPair("Pais", e.xPais);
  return o;
}

// An invoice without service items gives an empty array, so the "Itens" key is still written.
// Items keep the order of the collection.
std::unique_ptr<TVexaJSONArray> TNFSeW_eISS::GerarItens() {
  auto itens = std::make_unique<TVexaJSONArray>();
  const TItemServicoCollection& lista = NFSe->Servico.ItemServico;
  for (int i = 0; i < lista.Count(); ++i) {
    const TItemServicoCollectionItem& item = *lista.Items(i);
    auto o = std::make_unique<TVexaJSONObject>();
    o->AddPair("Quantidade", item.Quantidade);
    o->AddPair("ValorUnitario", item.ValorUnitario);
    o->AddPair("Descricao", item.Descricao);
    // The array takes ownership, which is why each pass creates a new object.
    itens->AddElementJSON(std::move(o));
  }
  return itens;
}

}  // namespace vexa
