/*
 * Turns the invoice in NFSe into a "tcRps" document. GerarXml() checks its inputs, configures the
 * writer, creates the root and hangs on it the tree GerarInfRps() returns; the regime and place
 * helpers append to the group they are given, while the item helpers return nodes for their caller
 * to attach. The elements appear in the order of the append calls, so moving a call moves the
 * field in the document. The invoice's RegRec steers two separate places, the regime block and the
 * place block, which have to agree.
 */
#include "Governa.GravarXml.hpp"

#include <string>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Every element of the layout is written, also when empty.
constexpr int16_t kSempre = 1;
// The same identifier goes with each field, so only the tag name tells fields apart.
constexpr const char* kID = "#1";
// The layout holds at most this many service items.
constexpr int kMaxItens = 20;

}  // namespace

// The check comes before Configuracao() because the code below dereferences both the invoice and
// the provider.
bool TNFSeW_Governa::GerarXml() {
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_Governa.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // Emptied on each run, so a writer used again reports only the alerts of its latest document.
  ListaDeAlertas.clear();
  // Set after Configuracao(), so the comma stands whatever separator the configuration leaves.
  Opcoes().DecimalChar = ',';
  Document().Clear();

  auto raiz = CreateElement("tcRps");
  // Without a namespace in the catalogue the document is still written (to be shown or
  // kept); the provider refuses to send it.
  const std::string& ns = FPAOwner()->GetConfigMsgDados().XmlRps().xmlns;
  if (!ns.empty()) raiz->SetNamespace(ns, "");
  // The namespace has to be set before this move, which leaves raiz empty; from here the document
  // owns the root and n only points into it.
  TVexaXmlNode* n = Document().SetRootElement(std::move(raiz));
  n->AppendChild(GerarInfRps());
  return true;
}

// Builds the whole "tcInfRps" group and hands its ownership to the caller. The blocks that vary
// are appended in the middle of the fixed fields, by passing the group itself to the helpers.
std::unique_ptr<TVexaXmlNode> TNFSeW_Governa::GerarInfRps() {
  const TNFSe& f = *NFSe;
  const auto& t = f.Tomador;
  const auto& v = f.Servico.Valores;
  const TConfigGeral& geral = FPAOwner()->GetConfigGeral();

  auto n = CreateElement("tcInfRps");
  n->AppendChild(AddNode(tcStr, kID, "tsNumRps", 1, 10, kSempre, f.IdentificacaoRps.Numero, "Numero do RPS"));
  n->AppendChild(AddNode(tcStr, kID, "tsCodVer", 1, 10, kSempre, f.CodigoVerificacao));
  n->AppendChild(AddNode(tcStr, kID, "tsVrsImp", 1, 1, kSempre, geral.Params().ValorParametro("VersaoImpressao")));
  n->AppendChild(AddNode(tcStr, kID, "tsNumDocTmd", 11, 14, kSempre, t.IdentificacaoTomador.CpfCnpj));
  n->AppendChild(AddNode(tcStr, kID, "tsInsEstTmd", 1, 20, kSempre, t.IdentificacaoTomador.InscricaoEstadual));
  n->AppendChild(AddNode(tcStr, kID, "tsTlfTmd", 1, 11, kSempre, t.Contato.Telefone));
  n->AppendChild(AddNode(tcStr, kID, "tsInsMunTmd", 1, 20, kSempre, t.IdentificacaoTomador.InscricaoMunicipal));
  n->AppendChild(AddNode(tcStr, kID, "tsNomTmd", 5, 100, kSempre, t.RazaoSocial));
  n->AppendChild(AddNode(tcStr, kID, "tsDesEndTmd", 5, 100, kSempre, t.Endereco.Endereco));
  n->AppendChild(AddNode(tcStr, kID, "tsNomBaiTmd", 1, 60, kSempre, t.Endereco.Bairro));
  n->AppendChild(AddNode(tcStr, kID, "tsNomCidTmd", 1, 60, kSempre, t.Endereco.xMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "tsCodEstTmd", 2, 2, kSempre, t.Endereco.UF));
  n->AppendChild(AddNode(tcStr, kID, "tsCEPTmd", 8, 8, kSempre, t.Endereco.CEP));
  n->AppendChild(AddNode(tcStr, kID, "tsEmlTmd", 1, 50, kSempre, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, kID, "tsCodAti", 4, 10, kSempre, f.Servico.CodigoTributacaoMunicipio));
  // The rate is written as the percentage the invoice holds, without scaling: 5 gives "5,00". The
  // reader relies on this when it divides by 100 to derive the ISS.
  n->AppendChild(AddNode(tcDe2, kID, "tsPerAlq", 1, 15, kSempre, v.Aliquota));
  GerarRegimeRecolhimento(*n);
  n->AppendChild(AddNode(tcDe2, kID, "tsVlrRep", 1, 16, kSempre, v.ValorRepasse));
  n->AppendChild(AddNode(tcDe2, kID, "tsVlrDed", 1, 16, kSempre, v.ValorDeducoes));
  n->AppendChild(AddNode(tcDe2, kID, "tsVlrDsc", 1, 16, kSempre, v.DescontoIncondicionado));
  n->AppendChild(AddNode(tcDe2, kID, "tsVlrPIS", 1, 16, kSempre, v.ValorPis));
  n->AppendChild(AddNode(tcDe2, kID, "tsVlrCOFINS", 1, 16, kSempre, v.ValorCofins));
  n->AppendChild(AddNode(tcDe2, kID, "tsVlrINSS", 1, 16, kSempre, v.ValorInss));
  n->AppendChild(AddNode(tcDe2, kID, "tsVlrIR", 1, 16, kSempre, v.ValorIr));
  n->AppendChild(AddNode(tcDe2, kID, "tsVlrCSLL", 1, 16, kSempre, v.ValorCsll));
  n->AppendChild(AddNode(tcDe2, kID, "tsVlrOtrRtn", 1, 16, kSempre, v.valorOutrasRetencoes));
  // The same test as in GerarRegimeRecolhimento(): a regime without code gets neither the regime
  // fields nor this block. Changing one test alone would mix the two forms of the layout.
  if (!RegRecToStr(f.RegRec).empty()) GerarLocalPrestacao(*n);
  n->AppendChild(AddNode(tcStr, kID, "tsObs", 1, 1000, kSempre, f.OutrasInformacoes));
  n->AppendChild(GerarItensRps());
  return n;
}

// Writes one of two forms, chosen by whether RegRec has a code, and within the second form lets
// the layout version choose the names and order of the date fields.
void TNFSeW_Governa::GerarRegimeRecolhimento(TVexaXmlNode& AInfRps) {
  const TNFSe& f = *NFSe;
  const std::string regime = RegRecToStr(f.RegRec);
  if (regime.empty()) {
    AInfRps.AppendChild(AddNode(tcStr, kID, "tsFrmTrb", 1, 2, kSempre, "11"));
    AInfRps.AppendChild(AddNode(tcStr, kID, "tsTipRec", 1, 1, kSempre, f.TipoRecolhimento));
    // Leaves before the version switch, so this form carries no competence or issue date in either
    // version.
    return;
  }
  AInfRps.AppendChild(AddNode(tcStr, kID, "tsRegRec", 1, 2, kSempre, regime));
  AInfRps.AppendChild(AddNode(tcStr, kID, "tsFrmRec", 1, 2, kSempre, FrmRecToStr(f.FrmRec)));
  // The month keeps its leading zero: competence March 2024 gives "03" and "2024", and an issue
  // date of 5 March 2024 gives "20240305".
  const std::string mes = FormatDateTime("mm", f.Competencia);
  const std::string ano = FormatDateTime("yyyy", f.Competencia);
  const std::string emissao = FormatDateTime("yyyymmdd", f.DataEmissao);
  // Both versions send the same three values, but the tags differ ("Cmp" against "Cpt") and so
  // does the order: month, year, date in ve101 and date, year, month in ve100.
  switch (FPAOwner()->GetConfigGeral().Versao) {
    case ve101:
      AInfRps.AppendChild(AddNode(tcStr, kID, "tsMesCmp", 1, 4, kSempre, mes));
      AInfRps.AppendChild(AddNode(tcStr, kID, "tsAnoCmp", 1, 4, kSempre, ano));
      AInfRps.AppendChild(AddNode(tcStr, kID, "tsDatEmsRps", 8, 8, kSempre, emissao));
      break;
    case ve100:
      AInfRps.AppendChild(AddNode(tcStr, kID, "tsDatEmsRps", 8, 8, kSempre, emissao));
      AInfRps.AppendChild(AddNode(tcStr, kID, "tsAnoCpt", 1, 4, kSempre, ano));
      AInfRps.AppendChild(AddNode(tcStr, kID, "tsMesCpt", 1, 4, kSempre, mes));
      break;
    default:
      break;
  }
}

void TNFSeW_Governa::GerarLocalPrestacao(TVexaXmlNode& AInfRps) {
  const TNFSe& f = *NFSe;
  const auto& e = f.Tomador.Endereco;
  // State and municipality fall back independently, so a filled service state does not stop the
  // municipality code from coming from the taker.
  const std::string uf = f.Servico.UFPrestacao.empty() ? e.UF : f.Servico.UFPrestacao;
  const std::string municipio = f.Servico.CodigoMunicipio.empty() ? e.CodigoMunicipio : f.Servico.CodigoMunicipio;
  AInfRps.AppendChild(AddNode(tcStr, kID, "tsEstServ", 2, 2, kSempre, uf));
  AInfRps.AppendChild(AddNode(tcStr, kID, "tsMunSvc", 1, 7, kSempre, municipio));
  AInfRps.AppendChild(
      AddNode(tcStr, kID, "tsDesOtrRtn", 1, 1000, kSempre, f.Servico.Valores.DescricaoOutrasRetencoes));
}

// The group is written even with no items. Reading such a document back empties the item list and
// sets the service total to 0, which a missing group would not do.
std::unique_ptr<TVexaXmlNode> TNFSeW_Governa::GerarItensRps() {
  auto n = CreateElement("tcItensRps");
  // Each node is moved into the group, which becomes its owner; the list returned by
  // GerarItemRps() is left with empty pointers.
  for (auto& item : GerarItemRps()) n->AppendChild(std::move(item));
  return n;
}

TNFSeW_Governa::TListaNos TNFSeW_Governa::GerarItemRps() {
  TListaNos r;
  const auto& itens = NFSe->Servico.ItemServico;
  for (int i = 0; i < itens.Count(); ++i) {
    const auto& it = *itens[i];
    auto n = CreateElement("tcItemRps");
    // The sequence is the position counted from 1, not a number stored in the item, so reordering
    // the list renumbers it.
    n->AppendChild(AddNode(tcInt, kID, "tsSeqItem", 1, 2, kSempre, i + 1));
    n->AppendChild(AddNode(tcStr, kID, "tsDesSvc", 1, 100, kSempre, it.Descricao));
    n->AppendChild(AddNode(tcDe2, kID, "tsVlrUnt", 1, 16, kSempre, it.ValorUnitario));
    r.push_back(std::move(n));
  }
  // Checked once after the loop: 20 items give no alert, and 25 give a single one, with all 25
  // nodes returned.
  if (itens.Count() > kMaxItens)
    wAlerta("#54", "tcItemRps", "",
            "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(kMaxItens));
  return r;
}

}  // namespace vexa
