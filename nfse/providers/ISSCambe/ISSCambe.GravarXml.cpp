/*
 * Turns one invoice into the declaration XML that the provider sends as its message. GerarXml
 * applies the options, empties the alert list and the document, then appends the groups built by
 * the private methods in the order of its calls. Each of those methods returns a detached element
 * whose ownership passes to the root. They all read the invoice through the NFSe pointer, which
 * must be set beforehand, and they take enumerated codes from the provider's own tables through
 * FPAOwner.
 */
#include "ISSCambe.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrence argument given to AddNode: 1 for the fields this layout treats as mandatory, 0 for
// those that matter only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr const char* kID = "";

}  // namespace

void TNFSeW_ISSCambe::Configuracao() {
  TNFSeWClass::Configuracao();
  // Both options come after the base call, because the base sets its own defaults and would
  // otherwise have the last word.
  Opcoes().QuebraLinha = "\r\n";
  Opcoes().RetirarEspacos = false;
}

bool TNFSeW_ISSCambe::GerarXml() {
  // Tested before anything else, since the line that decides on the RPS group already dereferences
  // the pointer.
  if (!NFSe) throw EVexaNFSeException("TNFSeW_ISSCambe.GerarXml: NFSe não informada");
  Configuracao();
  // Alerts and nodes of an earlier run are dropped here, so one writer can generate repeatedly
  // without mixing invoices.
  ListaDeAlertas.clear();
  Document().Clear();
  // The document owns the root; n is only a borrowed pointer used to attach the groups.
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("declaracaoPrestacaoServico"));
  if (!NFSe->IdentificacaoRps.Numero.empty()) n->AppendChild(GerarRPS());
  n->AppendChild(GerarDadosPrestador());
  n->AppendChild(GerarDadosTomador());
  n->AppendChild(GerarDemaisDados());
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSCambe::GerarRPS() {
  auto n = CreateElement("RPS");
  // The number is never empty at this point, because GerarXml calls this method only for an
  // invoice that has one.
  n->AppendChild(AddNode(tcStr, kID, "RPSNumero", 1, 10, kSempre, NFSe->IdentificacaoRps.Numero));
  n->AppendChild(AddNode(tcDat, kID, "RPSDataEmissao", 1, 10, kSempre, NFSe->DataEmissao));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSCambe::GerarDadosPrestador() {
  auto n = CreateElement("dadosPrestador");
  // The municipal registration is the only provider datum in the declaration; the CNPJ travels in
  // the SOAP header instead.
  n->AppendChild(AddNode(tcStr, kID, "prestadorCMC", 1, 9, kSempre,
                         NFSe->Prestador.IdentificacaoPrestador.InscricaoMunicipal));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSCambe::GerarDadosTomador() {
  auto n = CreateElement("dadosTomador");
  const auto& t = NFSe->Tomador;
  const auto& id = t.IdentificacaoTomador;
  // The person type is the one mandatory field of this group. Its code comes from the provider's
  // table, so tpPF is written as "3".
  n->AppendChild(AddNode(tcStr, kID, "tipoTomador", 1, 1, kSempre, FPAOwner()->TipoPessoaToStr(id.Tipo)));
  n->AppendChild(AddNode(tcStr, kID, "tomadorCPFCNPJ", 1, 14, kPreenchido, id.CpfCnpj));
  n->AppendChild(AddNode(tcStr, kID, "tomadorInscricaoEstadual", 1, 15, kPreenchido, id.InscricaoEstadual));
  n->AppendChild(AddNode(tcStr, kID, "tomadorCMC", 1, 9, kPreenchido, id.InscricaoMunicipal));
  n->AppendChild(AddNode(tcStr, kID, "tomadorRazaoSocial", 1, 60, kPreenchido, t.RazaoSocial));
  n->AppendChild(AddNode(tcStr, kID, "tomadorLogradouro", 1, 40, kPreenchido, t.Endereco.Endereco));
  n->AppendChild(AddNode(tcStr, kID, "tomadorNumero", 1, 6, kPreenchido, t.Endereco.Numero));
  n->AppendChild(AddNode(tcStr, kID, "tomadorComplemento", 1, 30, kPreenchido, t.Endereco.Complemento));
  n->AppendChild(AddNode(tcStr, kID, "tomadorBairro", 1, 40, kPreenchido, t.Endereco.Bairro));
  // Punctuation would break the limit of 8: "12345-678" has nine characters, and its digits
  // "12345678" fit exactly.
  n->AppendChild(AddNode(tcStr, kID, "tomadorCEP", 1, 8, kPreenchido, OnlyNumber(t.Endereco.CEP)));
  n->AppendChild(AddNode(tcStr, kID, "tomadorMunicipio", 1, 9, kPreenchido, OnlyNumber(t.Endereco.CodigoMunicipio)));
  n->AppendChild(AddNode(tcStr, kID, "tomadorUF", 1, 2, kPreenchido, t.Endereco.UF));
  n->AppendChild(AddNode(tcStr, kID, "tomadorEmail", 1, 50, kPreenchido, t.Contato.Email));
  n->AppendChild(AddNode(tcInt, kID, "tomadorPais", 1, 5, kPreenchido, t.Endereco.CodigoPais));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSCambe::GerarDemaisDados() {
  auto n = CreateElement("demaisDados");
  const TNFSe& f = *NFSe;
  const auto& s = f.Servico;
  const auto& v = s.Valores;
  // Only the digits of the item go out, so "01.07" becomes "0107".
  n->AppendChild(AddNode(tcStr, kID, "servicoISS", 1, 9, kSempre, OnlyNumber(s.ItemListaServico)));
  n->AppendChild(AddNode(tcStr, kID, "codigoObra", 1, 15, kPreenchido, f.ConstrucaoCivil.CodigoObra));
  n->AppendChild(AddNode(tcStr, kID, "ART", 1, 20, kPreenchido, f.ConstrucaoCivil.Art));
  n->AppendChild(AddNode(tcStr, kID, "incentivoFiscal", 1, 5, kSempre, "false"));
  // Any value other than snSim is written as "false", so an undefined option counts as not opting.
  n->AppendChild(AddNode(tcStr, kID, "optanteSimplesNacional", 1, 5, kSempre,
                         f.OptanteSimplesNacional == snSim ? "true" : "false"));
  // FormatoAliq and DivAliq100 carry the municipality's choices. A rate of 0.02 is normalized to 2
  // and, with the division by 100 switched on, returns to 0.02.
  n->AppendChild(AddNode(FormatoAliq, kID, "aliquota", 1, 6, kSempre, NormatizarAliquota(v.Aliquota, DivAliq100)));
  // The provider's table gives exempt and immune invoices the same code, "5".
  n->AppendChild(AddNode(tcStr, kID, "ISSDevido", 1, 1, kSempre, FPAOwner()->SituacaoTribToStr(f.SituacaoTrib)));
  n->AppendChild(AddNode(tcInt, kID, "paisPrestacao", 1, 5, kPreenchido, s.CodigoPais));
  n->AppendChild(AddNode(tcStr, kID, "municipioPrestacao", 1, 9, kPreenchido, s.CodigoMunicipio));
  n->AppendChild(AddNode(tcDe2, kID, "servicoValor", 1, 15, kSempre, v.ValorServicos));
  n->AppendChild(AddNode(tcDe2, kID, "valorBaseCalculo", 1, 15, kSempre, v.BaseCalculo));
  n->AppendChild(AddNode(tcStr, kID, "tipoDeducao", 1, 1, kSempre, "1"));
  n->AppendChild(AddNode(tcDe2, kID, "valorDeducao", 1, 15, kSempre, v.ValorDeducoes));
  n->AppendChild(AddNode(tcDe2, kID, "valorIR", 1, 15, kSempre, v.ValorIr));
  n->AppendChild(AddNode(tcDe2, kID, "valorPIS", 1, 15, kSempre, v.ValorPis));
  n->AppendChild(AddNode(tcDe2, kID, "valorCOFINS", 1, 15, kSempre, v.ValorCofins));
  n->AppendChild(AddNode(tcDe2, kID, "valorCSLL", 1, 15, kSempre, v.ValorCsll));
  n->AppendChild(AddNode(tcDe2, kID, "valorINSS", 1, 15, kSempre, v.ValorInss));
  // The description's line breaks are the family's text; the other texts keep CR LF.
  n->AppendChild(AddNode(tcStr, kID, "servicoDiscriminacao", 1, 1400, kPreenchido,
                         ChangeLineBreak(TrocarQuebraDeLinha(s.Discriminacao), QuebraDeLinhaProvedor())));
  return n;
}

}  // namespace vexa
