/*
 * Writes one RPS from the invoice in NFSe as a tree of nested groups. GerarXml checks its inputs,
 * resets the document and the alert lists, sets the root and appends the groups in a fixed order.
 * Each private method builds one group from the invoice and hands over its ownership, without
 * touching the document itself. The provider supplies the namespace and the code of the special
 * regime.
 */
#include "GeisWeb.GravarXml.hpp"

#include <string>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Every element is written, empty or not, with the alert identifier "#1".
constexpr int16_t kSempre = 1;
constexpr const char* kID = "#1";

}  // namespace

// The check comes first because the rest, the group methods included, uses NFSe and FPAOwner()
// without testing them again. Clearing the lists and the document lets the same writer be run
// again without alerts or elements of the previous invoice.
bool TNFSeW_GeisWeb::GerarXml() {
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_GeisWeb.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  ListaDeAlertas.clear();
  ListaDeErros.clear();
  Document().Clear();

  auto raiz = CreateElement("Rps");
  const std::string& ns = FPAOwner()->GetConfigMsgDados().LoteRps().xmlns;
  // The namespace is set with an empty prefix, which makes it the default one. It has to be set
  // before the element is moved into the document, since "raiz" is empty afterwards.
  if (!ns.empty()) raiz->SetNamespace(ns, "");
  // From here on "rps" is a plain pointer to a node the document owns; clearing the document would
  // leave it dangling.
  TVexaXmlNode* rps = Document().SetRootElement(std::move(raiz));

  const TNFSe& f = *NFSe;
  auto identificacao = CreateElement("IdentificacaoRps");
  // The service keeps the RPS number in 8 digits: a longer one is refused.
  identificacao->AppendChild(AddNodeLimitado(tcInt, kID, "NumeroRps", 1, 8, kSempre, f.IdentificacaoRps.Numero));
  rps->AppendChild(std::move(identificacao));
  // Day first; a missing date is written empty (with its alert), never as 30/12/1899.
  rps->AppendChild(AddNode(tcDatVcto, kID, "DataEmissao", 1, 10, kSempre, TVexaVariant::FromDateTime(f.DataEmissao)));
  rps->AppendChild(GerarServico());
  rps->AppendChild(GerarPrestador());
  rps->AppendChild(GerarTomador());
  rps->AppendChild(GerarOrgaoGerador());
  rps->AppendChild(GerarOutrosImpostos());
  return true;
}

// Values come first, in a subgroup of their own, and the service's codes and texts follow beside
// it. Amounts and the rate share the two-decimal format, so a rate of 2.5 goes out as 2.50.
std::unique_ptr<TVexaXmlNode> TNFSeW_GeisWeb::GerarServico() {
  const auto& s = NFSe->Servico;
  auto servico = CreateElement("Servico");
  auto valores = CreateElement("Valores");
  valores->AppendChild(AddNode(tcDe2, kID, "ValorServicos", 1, 13, kSempre, s.Valores.ValorServicos));
  valores->AppendChild(AddNode(tcDe2, kID, "BaseCalculo", 1, 13, kSempre, s.Valores.BaseCalculo));
  valores->AppendChild(AddNode(tcDe2, kID, "Aliquota", 1, 13, kSempre, s.Valores.Aliquota));
  servico->AppendChild(std::move(valores));
  // Only the digits are kept: "01.07" becomes "0107", which just fills the maximum of 4.
  servico->AppendChild(AddNode(tcStr, kID, "CodigoServico", 1, 4, kSempre, OnlyNumber(s.ItemListaServico)));
  servico->AppendChild(AddNode(tcStr, kID, "TipoLancamento", 1, 1, kSempre, TipoLancamentoToStr(s.TipoLancamento)));
  // Line breaks as the provider's line-break text, which the reader turns back into them.
  std::string discriminacao = TrocarQuebraDeLinha(s.Discriminacao);
  const std::string quebra = QuebraDeLinhaProvedor();
  // Without a line-break text in the provider's configuration the description keeps the breaks it
  // has. The replacement precedes AddNode, so the maximum of 1500 applies to the replaced text,
  // where a break counts with the full length of the provider's text.
  if (!quebra.empty()) discriminacao = ChangeLineBreak(discriminacao, quebra);
  servico->AppendChild(AddNode(tcStr, kID, "Discriminacao", 1, 1500, kSempre, discriminacao));
  servico->AppendChild(AddNode(tcStr, kID, "MunicipioPrestacaoServico", 1, 100, kSempre, s.MunicipioPrestacaoServico));
  return servico;
}

// The regime is a field of the invoice, not of the provider's data, and is turned into its code by
// the provider object, the same one the reader asks for the way back.
std::unique_ptr<TVexaXmlNode> TNFSeW_GeisWeb::GerarPrestador() {
  const auto& p = NFSe->Prestador.IdentificacaoPrestador;
  auto prestador = CreateElement("PrestadorServico");
  auto identificacao = CreateElement("IdentificacaoPrestador");
  identificacao->AppendChild(AddNode(tcStr, kID, "CnpjCpf", 1, 14, kSempre, p.CpfCnpj));
  identificacao->AppendChild(AddNode(tcStr, kID, "InscricaoMunicipal", 1, 16, kSempre, p.InscricaoMunicipal));
  identificacao->AppendChild(AddNode(tcStr, kID, "Regime", 1, 1, kSempre,
                                     FPAOwner()->RegimeEspecialTributacaoToStr(NFSe->RegimeEspecialTributacao)));
  prestador->AppendChild(std::move(identificacao));
  return prestador;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_GeisWeb::GerarTomador() {
  const auto& t = NFSe->Tomador;
  auto tomador = CreateElement("TomadorServico");
  auto identificacao = CreateElement("IdentificacaoTomador");
  identificacao->AppendChild(AddNode(tcStr, kID, "CnpjCpf", 1, 14, kSempre, t.IdentificacaoTomador.CpfCnpj));
  tomador->AppendChild(std::move(identificacao));
  tomador->AppendChild(AddNode(tcStr, kID, "RazaoSocial", 1, 100, kSempre, t.RazaoSocial));
  auto endereco = CreateElement("Endereco");
  endereco->AppendChild(AddNode(tcStr, kID, "Rua", 1, 60, kSempre, t.Endereco.Endereco));
  endereco->AppendChild(AddNode(tcStr, kID, "Numero", 1, 10, kSempre, t.Endereco.Numero));
  endereco->AppendChild(AddNode(tcStr, kID, "Bairro", 1, 50, kSempre, t.Endereco.Bairro));
  // "Cidade" carries the municipality code and not a name; the reader relies on this when it fills
  // the taker's CodigoMunicipio.
  endereco->AppendChild(AddNode(tcStr, kID, "Cidade", 1, 40, kSempre, t.Endereco.CodigoMunicipio));
  endereco->AppendChild(AddNode(tcStr, kID, "Estado", 1, 2, kSempre, t.Endereco.UF));
  endereco->AppendChild(AddNode(tcStr, kID, "Cep", 1, 11, kSempre, t.Endereco.CEP));
  tomador->AppendChild(std::move(endereco));
  return tomador;
}

// Takes the issuing body from the provider's address, not from the invoice's OrgaoGerador, so a
// change to that field alone does not reach the RPS. LerRps copies the pair back into the same
// address.
std::unique_ptr<TVexaXmlNode> TNFSeW_GeisWeb::GerarOrgaoGerador() {
  const auto& e = NFSe->Prestador.Endereco;
  auto orgao = CreateElement("OrgaoGerador");
  orgao->AppendChild(AddNode(tcStr, kID, "CodigoMunicipio", 1, 10, kSempre, e.CodigoMunicipio));
  orgao->AppendChild(AddNode(tcStr, kID, "Uf", 1, 2, kSempre, e.UF));
  return orgao;
}

// These amounts live with the service's values in the invoice but are a group of their own beside
// "Servico" in the XML. "Irrf" is filled from ValorIr; the other names match their fields.
std::unique_ptr<TVexaXmlNode> TNFSeW_GeisWeb::GerarOutrosImpostos() {
  const auto& v = NFSe->Servico.Valores;
  auto impostos = CreateElement("OutrosImpostos");
  impostos->AppendChild(AddNode(tcDe2, kID, "Pis", 1, 13, kSempre, v.ValorPis));
  impostos->AppendChild(AddNode(tcDe2, kID, "Cofins", 1, 13, kSempre, v.ValorCofins));
  impostos->AppendChild(AddNode(tcDe2, kID, "Csll", 1, 13, kSempre, v.ValorCsll));
  impostos->AppendChild(AddNode(tcDe2, kID, "Irrf", 1, 13, kSempre, v.ValorIr));
  impostos->AppendChild(AddNode(tcDe2, kID, "Inss", 1, 13, kSempre, v.ValorInss));
  return impostos;
}

}  // namespace vexa
