/*
 * Writes one invoice as a "Nota" element, appending the children in a fixed order. GerarXml resets
 * the state of a previous run, sets the invoice's identifier and builds the tree; the taker and
 * the group for tax due outside come from two helpers that return detached nodes for it to attach.
 * What is left out carries meaning as well, because the family's RPS reader infers a taker abroad
 * from a missing document and the place of incidence from the presence of "RecolhimentoFora".
 */
#include "ISSLencois.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr const char* kID = "#1";

}  // namespace

bool TNFSeW_ISSLencois::GerarXml() {
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_ISSLencois.GerarXml: NFSe ou provedor não informado");
  // Settings first, then the alerts and tree of an earlier call are dropped, so one writer can
  // generate repeatedly without mixing results.
  Configuracao();
  ListaDeAlertas.clear();
  Document().Clear();

  TNFSe& f = *NFSe;
  // Written into the caller's invoice, not just into the XML: RPS number "12-3" with series "A"
  // gives "123A".
  f.InfID.ID = OnlyNumber(f.IdentificacaoRps.Numero) + f.IdentificacaoRps.Serie;
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("Nota"));
  const std::string& ns = FPAOwner()->GetConfigMsgDados().XmlRps().xmlns;
  if (!ns.empty()) n->SetNamespace(ns);

  const auto& v = f.Servico.Valores;
  n->AppendChild(AddNode(tcStr, kID, "Versao", 1, 3, kSempre, "1.1"));
  n->AppendChild(AddNode(tcStr, kID, "InscricaoMunicipal", 1, 5, kSempre,
                         f.Prestador.IdentificacaoPrestador.InscricaoMunicipal));
  auto pas = CreateElement("PASNF");
  // Number and date are those of the invoice, not of IdentificacaoRps; the RPS reader puts them
  // back into the same two fields.
  pas->AppendChild(AddNode(tcStr, kID, "Numero", 1, 5, kSempre, f.Numero));
  pas->AppendChild(AddNode(tcDat, kID, "Data", 10, 10, kSempre, f.DataEmissao));
  n->AppendChild(std::move(pas));
  n->AppendChild(GerarTomador());
  n->AppendChild(AddNode(tcStr, kID, "CidadeExecucao", 1, 7, kPreenchido, f.Servico.CodigoMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "Descricao", 1, 1000, kSempre, f.Servico.Discriminacao));
  n->AppendChild(AddNode(tcDe2, kID, "ValorTotal", 1, 15, kSempre, v.ValorServicos));
  n->AppendChild(AddNode(tcDe2, kID, "ValorDeducao", 1, 15, kSempre, v.ValorDeducoes));
  n->AppendChild(AddNode(tcDe6, kID, "Aliquota", 1, 7, kSempre, v.Aliquota));
  // The invoice holds one PIS and one COFINS figure, so each goes out twice, here and as a
  // retention below: a ValorPis of 6.50 appears in both ValorPIS and RetencaoPIS.
  n->AppendChild(AddNode(tcDe2, kID, "ValorPIS", 1, 15, kSempre, v.ValorPis));
  n->AppendChild(AddNode(tcDe2, kID, "ValorCOFINS", 1, 15, kSempre, v.ValorCofins));
  n->AppendChild(AddNode(tcDe2, kID, "RetencaoIRRF", 1, 15, kSempre, v.ValorIr));
  n->AppendChild(AddNode(tcDe2, kID, "RetencaoINSS", 1, 15, kSempre, v.ValorInss));
  n->AppendChild(AddNode(tcDe2, kID, "RetencaoPIS", 1, 15, kSempre, v.ValorPis));
  n->AppendChild(AddNode(tcDe2, kID, "RetencaoCOFINS", 1, 15, kSempre, v.ValorCofins));
  n->AppendChild(AddNode(tcDe2, kID, "RetencaoCSLL", 1, 15, kSempre, v.ValorCsll));
  n->AppendChild(AddNode(tcInt, kID, "EnviarEmail", 1, 1, kSempre, 1));
  n->AppendChild(AddNode(tcInt, kID, "TributacaoISS", 1, 1, kSempre, 0));
  // The municipality itself is not written. The group's presence alone tells the reader that there
  // is one, so it must stay out when the code is 0.
  if (f.Servico.MunicipioIncidencia > 0) n->AppendChild(GerarRecolhimentoFora());
  return true;
}

// Returns a node in every case. With document, name, street, phone and e-mail all empty it is a
// bare "Tomador" without children.
std::unique_ptr<TVexaXmlNode> TNFSeW_ISSLencois::GerarTomador() {
  auto n = CreateElement("Tomador");
  const TNFSe& f = *NFSe;
  const auto& t = f.Tomador;
  if (t.IdentificacaoTomador.CpfCnpj.empty() && t.RazaoSocial.empty() && t.Endereco.Endereco.empty() &&
      t.Contato.Telefone.empty() && t.Contato.Email.empty())
    return n;
  // A taker abroad goes without a document element. The reader turns "no CPF_CNPJ, but an
  // Endereco" back into UF "EX", which is why the address group below is created unconditionally.
  if (t.Endereco.UF != "EX")
    n->AppendChild(AddNode(tcStr, kID, "CPF_CNPJ", 11, 14, kSempre, OnlyNumber(t.IdentificacaoTomador.CpfCnpj)));
  n->AppendChild(AddNode(tcStr, kID, "Nome", 1, 50, kPreenchido, t.RazaoSocial));
  auto e = CreateElement("Endereco");
  e->AppendChild(AddNode(tcStr, kID, "Logradouro", 1, 55, kSempre, t.Endereco.Endereco));
  e->AppendChild(AddNode(tcStr, kID, "Numero", 1, 15, kSempre, t.Endereco.Numero));
  e->AppendChild(AddNode(tcStr, kID, "Complemento", 1, 25, kSempre, t.Endereco.Complemento));
  e->AppendChild(AddNode(tcStr, kID, "Bairro", 1, 75, kSempre, t.Endereco.Bairro));
  e->AppendChild(AddNode(tcStr, kID, "Municipio", 7, 7, kSempre, OnlyNumber(t.Endereco.CodigoMunicipio)));
  n->AppendChild(std::move(e));
  n->AppendChild(AddNode(tcStr, kID, "Email", 1, 50, kSempre, t.Contato.Email));
  // The issuer's document decides: a company (CNPJ) is "0", a person "1"; without one,
  // the issuer's kind (an RPS read from this layout keeps it there).
  const auto& prestador = f.Prestador.IdentificacaoPrestador;
  // 14 digits count as a company and give "0", 11 digits give "1". Punctuation is removed first,
  // since it would lengthen a person's document past 11 characters.
  const std::string documento = OnlyNumber(prestador.CpfCnpj);
  const bool empresa = documento.empty() ? prestador.Tipo == tpPJdoMunicipio || prestador.Tipo == tpPJforaMunicipio ||
                                               prestador.Tipo == tpPJforaPais
                                         : documento.size() > 11;
  n->AppendChild(AddNode(tcStr, kID, "Particular", 1, 1, kSempre, empresa ? "0" : "1"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSLencois::GerarRecolhimentoFora() {
  auto n = CreateElement("RecolhimentoFora");
  const auto& s = NFSe->Servico;
  // Repeats the rate of the main group; when reading an RPS back, this second one prevails.
  n->AppendChild(AddNode(tcDe6, kID, "Aliquota", 1, 8, kSempre, s.Valores.Aliquota));
  n->AppendChild(AddNode(tcInt, kID, "Obrigacao", 1, 1, kSempre, s.ResponsavelRetencao == rtTomador ? 1 : 0));
  return n;
}

}  // namespace vexa
