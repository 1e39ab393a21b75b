/*
 * Builds the XML tree of one RPS on top of the version 1 writer, overriding the parts in which
 * this family's layout differs. Configuracao sets the occurrence switches, so it has to run before
 * GerarXml, whose AddNode calls receive them. GerarXml resets the document and hangs the version 1
 * InfRps group from a bare Rps root. The service, taker, address and Id overrides read the shared
 * NFSe, which GerarXml checks beforehand.
 */
#include "NFSeBrasil.GravarXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_NFSeBrasil::Configuracao() {
  // The version 1 defaults go first; called later, they could undo the switches set below.
  TNFSeW_ABRASFv1::Configuracao();
  // Two decimals whatever the municipality's Params say.
  FormatoAliq = tcDe2;
  // An occurrence of 0 writes the element when it has content, 1 writes it even when empty or
  // zero, and -1 leaves it out.
  NrOcorrInscEstTomador = 0;
  NrOcorrComplTomador = 1;
  NrOcorrFoneTomador = 1;
  NrOcorrEmailTomador = 1;
  for (int* sempre : {&NrOcorrAliquota, &NrOcorrValorDeducoes, &NrOcorrValorPis, &NrOcorrValorCofins,
                      &NrOcorrValorInss, &NrOcorrValorIr, &NrOcorrValorCsll, &NrOcorrValorIss, &NrOcorrOutrasRet,
                      &NrOcorrDescIncond, &NrOcorrDescCond})
    *sempre = 1;
  for (int* nunca : {&NrOcorrBaseCalc, &NrOcorrValLiq, &NrOcorrOptanteSN, &NrOcorrIncentCult,
                     &NrOcorrValorISSRetido_1, &NrOcorrValorISSRetido_2})
    *nunca = -1;
}

bool TNFSeW_NFSeBrasil::GerarXml() {
  // The generators below dereference NFSe without testing it again, so this is the place where a
  // missing invoice stops.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_NFSeBrasil.GerarXml: NFSe ou provedor não informado");
  // Alerts and tree of an earlier run are dropped, so one writer can generate repeatedly.
  ListaDeAlertas.clear();
  Document().Clear();
  TVexaXmlNode* Rps = Document().SetRootElement(CreateElement("Rps"));
  Rps->AppendChild(GerarInfRps());
  return true;
}

void TNFSeW_NFSeBrasil::DefinirIDRps() {
  if (NFSe) NFSe->InfID.ID = NFSe->IdentificacaoRps.Numero;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_NFSeBrasil::GerarServico() {
  auto n = CreateElement("Servico");
  const auto& s = NFSe->Servico;
  n->AppendChild(GerarValores());
  n->AppendChild(AddNode(tcStr, "#29", "ItemListaServico", 1, 5, NrOcorrItemListaServico,
                         FormatarItemServico(s.ItemListaServico, FormatoItemListaServico),
                         "Código do Item da Lista Prestação de Serviços"));
  n->AppendChild(AddNode(tcStr, "#30", "CodigoTributacaoMunicipio", 1, 20, 0, s.CodigoTributacaoMunicipio,
                         "Codigo de tributação pelo ISSQN do municipio"));
  // Punctuation is stripped to fit the seven positions: "6201-5/00" becomes "6201500".
  n->AppendChild(AddNode(tcStr, "#31", "CodigoCnae", 1, 7, 1, OnlyNumber(s.CodigoCnae),
                         "Classificação Nacional de Atividades Econômicas"));
  n->AppendChild(AddNode(tcStr, "#32", "Discriminacao", 1, 2000, 1, TrocarQuebraDeLinha(s.Discriminacao),
                         "Discriminação do Serviço"));
  // The text belongs to the invoice, not to its service; LerXmlRps of the reader takes it back
  // from this element.
  n->AppendChild(AddNode(tcStr, "#33", "Observacoes", 1, 2000, 0, TrocarQuebraDeLinha(NFSe->OutrasInformacoes),
                         "Discriminação do Serviço"));
  n->AppendChild(GerarServicoCodigoMunicipio());
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_NFSeBrasil::GerarTomador() {
  const auto& t = NFSe->Tomador;
  const auto& id = t.IdentificacaoTomador;
  // Null means no Tomador group. InscricaoMunicipal is not among the fields tested, so on its own
  // it does not create one.
  if (id.CpfCnpj.empty() && t.RazaoSocial.empty() && t.Endereco.Endereco.empty() && t.Contato.Telefone.empty() &&
      t.Contato.Email.empty())
    return nullptr;

  auto n = CreateElement("Tomador");
  // A taker abroad is sent without identification.
  if (t.Endereco.UF != "EX" && (!id.CpfCnpj.empty() || !id.InscricaoMunicipal.empty()))
    n->AppendChild(GerarIdentificacaoTomador());
  n->AppendChild(AddNode(tcStr, "#38", "RazaoSocial", 1, 115, 0, t.RazaoSocial, "Razão social ou Nome"));
  n->AppendChild(GerarEnderecoTomador());
  // Both contact elements have occurrence 1 from Configuracao, so they appear even when empty once
  // the group exists.
  n->AppendChild(AddNode(tcStr, "#46", "Email", 1, 80, NrOcorrEmailTomador, t.Contato.Email, "Endereço de E-mail"));
  n->AppendChild(
      AddNode(tcStr, "#47", "Telefone", 1, 11, NrOcorrFoneTomador, OnlyNumber(t.Contato.Telefone), "Telefone"));
  return n;
}

TNFSeW_ABRASFv1::TListaNos TNFSeW_NFSeBrasil::GerarCodigoMunicipioUF() {
  const auto& e = NFSe->Tomador.Endereco;
  TListaNos r;
  r.push_back(AddNode(tcStr, "#43", "CodigoMunicipio", 1, 7, 0, e.CodigoMunicipio, "Código IBGE do município"));
  r.push_back(AddNode(tcStr, "#44", "Uf", 1, 2, 0, e.UF, "Sigla da UF"));
  return r;
}

}  // namespace vexa
