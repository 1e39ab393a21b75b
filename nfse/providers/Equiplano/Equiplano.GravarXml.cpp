/*
 * Writes one RPS as an XML document in the provider's own layout, from the identification through
 * the taker and service lines to the totals and retentions. GerarXml checks its inputs, clears the
 * alerts and document of the previous run, and appends the children in output order. The helpers
 * build separate nodes and hand over their ownership, reading the same NFSe, so they rely on the
 * check made by GerarXml. Service codes are first resolved to one per line, then split into item
 * and subitem numbers.
 */
#include "Equiplano.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, only when filled, never.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
// Lets a call drop its tag by a condition of its own, as the discount does, instead of by whether
// the value is empty.
constexpr int16_t kNunca = -1;
// Alert identifiers: the RPS, the taker, the services.
constexpr const char* kIDRps = "#1";
constexpr const char* kIDTomador = "#2";
constexpr const char* kIDServico = "#3";
// A rate ("99.99") may hold two digits, the point and two decimals.
constexpr int16_t kMaxAliquota = 5;

// Wraps the date in a date-time variant, the form in which GerarXml passes the emission date for a
// tcDatHor field.
TVexaVariant Data(TDateTime d) { return TVexaVariant::FromDateTime(d); }

}  // namespace

// Splits a service code by its digit count once punctuation and leading zeros are gone. "14.01"
// becomes 1401, giving 14 and 1; "07.02" becomes 702, giving 7 and 2. Digits after the subitem are
// ignored, so 140155 also gives 14 and 1. Fewer than two digits returns false with both outputs at
// 0.
bool TNFSeW_Equiplano::DividirCodigoServico(std::string_view Codigo, int& Item, int& SubItem) {
  Item = SubItem = 0;
  std::string digitos = OnlyNumber(Codigo);
  // The number the digits make, without its leading zeros.
  const size_t p = digitos.find_first_not_of('0');
  // A code without digits, or with zeros only, ends up empty here and fails the length test below.
  digitos = p == std::string::npos ? std::string() : digitos.substr(p);
  if (digitos.size() < 2) return false;
  // Four or more digits mean a two-digit item; two or three mean a one-digit item. The length test
  // above guarantees at least one digit for the subitem, so std::stoi has something to convert.
  const size_t tamItem = digitos.size() > 3 ? 2 : 1;
  Item = std::stoi(digitos.substr(0, tamItem));
  SubItem = std::stoi(digitos.substr(tamItem, 2));
  return true;
}

// Returns one code per service line, in item order, and never an empty list. With no item or a
// single one it is the invoice's code, even if that item has its own. With more, each item uses
// CodServ, then its ItemListaServico, then the invoice's code.
std::vector<std::string> TNFSeW_Equiplano::CodigosServico(const TNFSe& ANFSe) {
  const auto& itens = ANFSe.Servico.ItemServico;
  if (itens.Count() <= 1) return {ANFSe.Servico.ItemListaServico};
  std::vector<std::string> r;
  for (int i = 0; i < itens.Count(); ++i) {
    const auto& it = *itens[i];
    r.push_back(!it.CodServ.empty()            ? it.CodServ
                : !it.ItemListaServico.empty() ? it.ItemListaServico
                                               : ANFSe.Servico.ItemListaServico);
  }
  return r;
}

bool TNFSeW_Equiplano::GerarXml() {
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_Equiplano.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // Alerts and document are cleared so that the same writer can be run again without carrying over
  // earlier results.
  ListaDeAlertas.clear();
  Document().Clear();

  TNFSe& f = *NFSe;
  const auto& v = f.Servico.Valores;
  // The document owns the root; n is only a borrowed pointer used to append to it.
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("rps"));
  const std::string& ns = FPAOwner()->GetConfigMsgDados().XmlRps().xmlns;
  if (!ns.empty()) n->SetNamespace(ns);

  const std::string numero = OnlyNumber(f.IdentificacaoRps.Numero);
  // Written back into the invoice itself, so generating the XML changes the caller's data. Number
  // "123" and series "1" give the ID "1231".
  f.InfID.ID = numero + f.IdentificacaoRps.Serie;

  n->AppendChild(AddNode(tcInt64, kIDRps, "nrRps", 1, 15, kSempre, numero, "Numero do RPS"));
  n->AppendChild(AddNode(tcStr, kIDRps, "nrEmissorRps", 1, 1, kSempre, f.IdentificacaoRps.Serie, "Serie do RPS"));
  n->AppendChild(AddNode(tcDatHor, kIDRps, "dtEmissaoRps", 19, 19, kSempre, Data(f.DataEmissao),
                         "Data e Hora de Emissão"));
  n->AppendChild(AddNode(tcStr, kIDRps, "stRps", 1, 1, kSempre, "1"));
  n->AppendChild(AddNode(tcStr, kIDRps, "tpTributacao", 1, 1, kSempre, NaturezaOperacaoToStr(f.NaturezaOperacao)));
  n->AppendChild(AddNode(tcStr, kIDRps, "nrCidadeIbgeServico", 0, 7, kPreenchido, f.Servico.CodigoMunicipio));
  n->AppendChild(AddNode(tcStr, kIDRps, "isIssRetido", 1, 1, kSempre, FPAOwner()->SituacaoTributariaToStr(v.IssRetido)));
  n->AppendChild(GerarTomador());
  n->AppendChild(GerarListaServicos());
  // The totals come from the invoice's values and are not summed from the service lines, so the
  // caller has to keep the two in agreement.
  n->AppendChild(AddNode(tcDe2, kIDRps, "vlTotalRps", 1, 15, kSempre, v.ValorServicos));
  n->AppendChild(AddNode(tcDe2, kIDRps, "vlLiquidoRps", 1, 15, kSempre, v.ValorLiquidoNfse));
  n->AppendChild(GerarRetencoes());
  // A discount of zero or less leaves the tag out altogether.
  n->AppendChild(AddNode(tcDe2, kIDRps, "vlDesconto", 1, 15, v.DescontoIncondicionado > 0 ? kSempre : kNunca,
                         v.DescontoIncondicionado));
  n->AppendChild(AddNode(tcStr, kIDRps, "dsImpostos", 1, 500, kPreenchido, v.dsImpostos));
  return true;
}

// Returns null unless both the document and the name are filled, so a partly identified taker
// yields no element.
std::unique_ptr<TVexaXmlNode> TNFSeW_Equiplano::GerarTomador() {
  const auto& t = NFSe->Tomador;
  if (t.IdentificacaoTomador.CpfCnpj.empty() || t.RazaoSocial.empty()) return nullptr;
  auto n = CreateElement("tomador");
  n->AppendChild(GerarDocumento());
  n->AppendChild(AddNode(tcStr, kIDTomador, "nmTomador", 1, 80, kSempre, t.RazaoSocial));
  n->AppendChild(AddNode(tcStr, kIDTomador, "dsEmail", 1, 80, kPreenchido, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nrInscricaoEstadual", 1, 20, kPreenchido,
                         t.IdentificacaoTomador.InscricaoEstadual));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nrInscricaoMunicipal", 1, 20, kPreenchido,
                         t.IdentificacaoTomador.InscricaoMunicipal));
  // From here on the tags are written even when blank, unlike the e-mail and registrations above,
  // which disappear when empty.
  n->AppendChild(AddNode(tcStr, kIDTomador, "dsEndereco", 1, 40, kSempre, t.Endereco.Endereco));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nrEndereco", 0, 10, kSempre, t.Endereco.Numero));
  n->AppendChild(AddNode(tcStr, kIDTomador, "dsComplemento", 0, 60, kSempre, t.Endereco.Complemento));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nmBairro", 0, 25, kSempre, t.Endereco.Bairro));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nrCidadeIbge", 0, 7, kSempre, t.Endereco.CodigoMunicipio));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nmUf", 0, 2, kSempre, t.Endereco.UF));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nmPais", 0, 40, kSempre, t.Endereco.xPais));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nrCep", 0, 15, kSempre, OnlyNumber(t.Endereco.CEP)));
  n->AppendChild(AddNode(tcStr, kIDTomador, "nrTelefone", 0, 20, kSempre, t.Contato.Telefone));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Equiplano::GerarDocumento() {
  const auto& id = NFSe->Tomador.IdentificacaoTomador;
  const std::string documento = OnlyNumber(id.CpfCnpj);
  // A foreign document takes precedence, even over a 14-digit number; blanks alone do not count as
  // one. Otherwise 14 digits, the length of a CNPJ, give "2" and any other length gives "1".
  const char* tipo = !Trim(id.DocEstrangeiro).empty() ? "3" : documento.size() == 14 ? "2" : "1";
  auto n = CreateElement("documento");
  n->AppendChild(AddNode(tcStr, kIDTomador, "nrDocumento", 1, 14, kSempre, documento));
  n->AppendChild(AddNode(tcStr, kIDTomador, "tpDocumento", 1, 1, kSempre, tipo));
  n->AppendChild(AddNode(tcStr, kIDTomador, "dsDocumentoEstrangeiro", 0, 20, kSempre, id.DocEstrangeiro));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Equiplano::GerarListaServicos() {
  auto n = CreateElement("listaServicos");
  const std::vector<std::string> codigos = CodigosServico(*NFSe);
  if (NFSe->Servico.ItemServico.Count() <= 1) {
    // The index -1 tells GerarServico to use the invoice's values. It also covers an invoice with
    // exactly one item, whose own values are then not read.
    n->AppendChild(GerarServico(-1, codigos.front()));
  } else {
    for (size_t i = 0; i < codigos.size(); ++i) n->AppendChild(GerarServico(static_cast<int>(i), codigos[i]));
  }
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Equiplano::GerarServico(int Indice, const std::string& Codigo) {
  const TDadosServico& s = NFSe->Servico;
  const auto& v = s.Valores;
  int item = 0, subItem = 0;
  // The method goes on after the alert, so the line is still written, with 0 for both item and
  // subitem.
  if (!DividirCodigoServico(Codigo, item, subItem))
    wAlerta(kIDServico, "nrServicoItem", "Código do Serviço", "Código do Serviço não informado.");
  // These invoice values hold for the single-line case; the item branch replaces all four.
  double valor = v.ValorServicos, aliquota = v.Aliquota, base = v.BaseCalculo, iss = v.ValorIss;
  std::string descricao;
  if (Indice < 0) {
    // The line breaks as the text filter writes them, then in the provider's form.
    descricao = TrocarQuebraDeLinha(ChangeLineBreak(s.Discriminacao, Opcoes().QuebraLinha));
  } else {
    // The index must be a valid item position, which GerarListaServicos ensures by taking it from
    // the code list. With a total of 0, a quantity of 3 and a unit value of 50 the line is worth
    // 150; with a quantity of 0 it is worth 50.
    const auto& it = *s.ItemServico[Indice];
    // The value of the service line (the reader adds them up into the invoice's value):
    // the item's total, else its unit value times its quantity.
    valor = it.ValorTotal > 0 ? it.ValorTotal : it.Quantidade > 0 ? it.ValorUnitario * it.Quantidade : it.ValorUnitario;
    aliquota = it.Aliquota;
    base = it.BaseCalculo;
    iss = it.ValorISS;
    // The item's description is taken as it is, without the line break conversion applied to the
    // invoice's text.
    descricao = it.Descricao;
  }
  auto n = CreateElement("servico");
  n->AppendChild(AddNode(tcInt, kIDServico, "nrServicoItem", 1, 2, kSempre, item));
  n->AppendChild(AddNode(tcInt, kIDServico, "nrServicoSubItem", 1, 2, kSempre, subItem));
  n->AppendChild(AddNode(tcDe2, kIDServico, "vlServico", 1, 15, kSempre, valor));
  n->AppendChild(AddNode(tcDe2, kIDServico, "vlAliquota", 1, kMaxAliquota, kSempre, aliquota));
  if (v.ValorDeducoes > 0) n->AppendChild(GerarDeducao());
  n->AppendChild(AddNode(tcDe2, kIDServico, "vlBaseCalculo", 1, 15, kSempre, base));
  n->AppendChild(AddNode(tcDe2, kIDServico, "vlIssServico", 1, 15, kSempre, iss));
  n->AppendChild(AddNode(tcStr, kIDServico, "dsDiscriminacaoServico", 1, 1024, kSempre, descricao));
  return n;
}

// Reads the invoice's deduction, and GerarServico calls it only for a value above zero. The
// justification tag is written even when its text is empty.
std::unique_ptr<TVexaXmlNode> TNFSeW_Equiplano::GerarDeducao() {
  const auto& v = NFSe->Servico.Valores;
  auto n = CreateElement("deducao");
  n->AppendChild(AddNode(tcDe2, kIDServico, "vlDeducao", 1, 15, kSempre, v.ValorDeducoes));
  n->AppendChild(AddNode(tcStr, kIDServico, "dsJustificativaDeducao", 1, 255, kSempre, v.JustificativaDeducao));
  return n;
}

// The block is always produced, with zero amounts included. The order of the two tables is the
// order of the tags.
std::unique_ptr<TVexaXmlNode> TNFSeW_Equiplano::GerarRetencoes() {
  const auto& v = NFSe->Servico.Valores;
  auto n = CreateElement("retencoes");
  // vlIss takes the ISS withheld, ValorIssRetido, and not the tax due that the service line writes
  // as vlIssServico.
  const std::pair<const char*, double> valores[] = {{"vlCofins", v.ValorCofins}, {"vlCsll", v.ValorCsll},
                                                    {"vlInss", v.ValorInss},     {"vlIrrf", v.ValorIr},
                                                    {"vlPis", v.ValorPis},       {"vlIss", v.ValorIssRetido}};
  for (const auto& [tag, valor] : valores) n->AppendChild(AddNode(tcDe2, kIDRps, tag, 1, 15, kSempre, valor));
  // ISS has an amount above but no rate here, so five rates follow six amounts.
  const std::pair<const char*, double> aliquotas[] = {{"vlAliquotaCofins", v.AliquotaCofins},
                                                      {"vlAliquotaCsll", v.AliquotaCsll},
                                                      {"vlAliquotaInss", v.AliquotaInss},
                                                      {"vlAliquotaIrrf", v.AliquotaIr},
                                                      {"vlAliquotaPis", v.AliquotaPis}};
  for (const auto& [tag, valor] : aliquotas)
    n->AppendChild(AddNode(tcDe2, kIDRps, tag, 1, kMaxAliquota, kSempre, valor));
  return n;
}

}  // namespace vexa
