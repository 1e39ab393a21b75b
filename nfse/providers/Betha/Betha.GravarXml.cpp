/*
 * Writes an RPS for Betha as XML, and its payment condition as INI sections, by adjusting the
 * inherited ABRASF writers. Configuracao sets the occurrence switches that are the same for any
 * note; GerarXml sets the ones that depend on the note just before the inherited generation. The
 * XML and INI paths of version 1 both take the condition's text from CondicaoBetha, so they agree
 * on it. The version 2.02 writer adds no payment condition of its own.
 */
#include "Betha.GravarXml.hpp"

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaXmlDocument.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// The note's condition in Betha's codes; a condition without one is paid at once.
std::string CondicaoBetha(IVexaNFSeXProvider& AProvedor, TnfseCondicaoPagamento ACondicao) {
  std::string r = AProvedor.CondicaoPagToStr(ACondicao);
  return r.empty() ? AProvedor.CondicaoPagToStr(cpAVista) : r;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Version 1

void TNFSeW_Betha::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  FormatoItemListaServico = filsSemFormatacao;
  NrOcorrOutrasInformacoes = 0;
  // With -1 the element is left out and with 0 it is written when it has a value, so
  // ValorIssRetido appears at only one of its two places.
  NrOcorrValorISSRetido_1 = -1;
  NrOcorrValorISSRetido_2 = 0;
  NrOcorrInscEstTomador = 0;
}

int SubVersaoBetha(const TVexaNFSeXConfigParams& AParams) {
  return StrToIntDef(Trim(AParams.ValorParametro("SubVersao")), 0);
}

bool TNFSeW_Betha::GerarXml() {
  // Must come before the inherited GerarXml, which writes the rate according to this switch.
  if (NFSe != nullptr && NFSe->OptanteSimplesNacional == snSim) NrOcorrAliquota = 1;
  const bool r = TNFSeW_ABRASFv1::GerarXml();
  // Inclusive C14N of InfRps takes every namespace in scope: the one of the prefixed
  // envelope must be in scope when the RPS is signed alone, as it is in the lot.
  if (SubVersaoBetha(FPAOwner()->GetConfigGeral().Params()) != 1)
    Document().Root()->SetNamespace(NameSpaceBetha, PrefixoEnvelopeBetha);
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Betha::GerarCondicaoPagamento() {
  const TCondicaoPagamento& c = NFSe->CondicaoPagamento;
  auto n = CreateElement("CondicaoPagamento");
  n->AppendChild(AddNode(tcStr, "#53", "Condicao", 1, 15, 1, CondicaoBetha(*FPAOwner(), c.Condicao),
                         "Condição de pagamento"));
  // The test is on QtdParcela, not on the list: with QtdParcela 0 only Condicao is written, even
  // if the note holds instalments.
  if (c.QtdParcela > 0) {
    n->AppendChild(AddNode(tcInt, "#54", "QtdParcela", 1, 3, 1, c.QtdParcela, DSC_QPARC));
    for (auto& p : GerarParcelas()) n->AppendChild(std::move(p));
  }
  return n;
}

TNFSeW_Betha::TListaNos TNFSeW_Betha::GerarParcelas() {
  const TParcelasCollection& parcelas = NFSe->CondicaoPagamento.Parcelas;
  TListaNos r;
  r.reserve(parcelas.Count());
  for (int i = 0; i < parcelas.Count(); ++i) {
    const TParcelasCollectionItem& p = *parcelas.Items(i);
    auto n = CreateElement("Parcelas");
    n->AppendChild(AddNode(tcStr, "#55", "Parcela", 1, 3, 1, p.Parcela, DSC_NPARC));
    n->AppendChild(AddNode(tcDatVcto, "#56", "DataVencimento", 10, 10, 1, TVexaVariant::FromDateTime(p.DataVencimento),
                           DSC_DVENC));
    n->AppendChild(AddNode(tcDe2, "#57", "Valor", 1, 18, 1, p.Valor, DSC_VPARC));
    r.push_back(std::move(n));
  }
  // Comes after the loop, so the alert drops nothing: 10 instalments pass silently, 11 are all
  // returned with one alert.
  if (parcelas.Count() > MaxParcelas)
    wAlerta("#54", "Parcelas", "", std::string(ERR_MSG_MAIOR_MAXIMO) + std::to_string(MaxParcelas));
  return r;
}

void TNFSeW_Betha::GerarINISecaoCondicaoPagamento(TMemIniFile& AINIRec) {
  const TCondicaoPagamento& c = NFSeIni().CondicaoPagamento;
  IVexaNFSeXProvider& p = ProvedorIni();
  // A condition Betha has no code for reads back as A_VISTA: it is not written.
  const std::string condicao = p.CondicaoPagToStr(c.Condicao);
  // With instalments the section is written whatever the condition: QtdParcela 2 and a condition
  // without a code give QtdParcela=2 and Condicao=A_VISTA.
  if (c.QtdParcela <= 0 && (condicao.empty() || condicao == p.CondicaoPagToStr(cpAVista))) return;
  FpSecao = "CondicaoPagamento";
  TSecaoIni(*this, AINIRec, FpSecao).Inteiro("QtdParcela", c.QtdParcela).Texto("Condicao", CondicaoBetha(p, c.Condicao));
}

void TNFSeW_Betha::GerarINISecaoParcelas(TMemIniFile& AINIRec) {
  const TParcelasCollection& parcelas = NFSeIni().CondicaoPagamento.Parcelas;
  // The 2 is the digit width of the section number and must stay equal to the one given to
  // NomeSecaoIni below.
  VerificarTamanhoListaIni("Parcelas", parcelas.Count(), 2);
  for (int i = 0; i < parcelas.Count(); ++i) {
    const TParcelasCollectionItem& p = *parcelas.Items(i);
    FpSecao = NomeSecaoIni("Parcelas", i + 1, 2);
    TSecaoIni(*this, AINIRec, FpSecao)
        .Texto("Parcela", p.Parcela)
        .Data("DataVencimento", p.DataVencimento)
        .Valor("Valor", p.Valor);
  }
}

// ---------------------------------------------------------------------------------------
// Version 2.02

void TNFSeW_Betha202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoItemListaServico = filsSemFormatacao;
  NrOcorrCodigoPaisServico = -1;
}

bool TNFSeW_Betha202::GerarXml() {
  if (NFSe != nullptr) {
    // Both switches get a value in either case, so a writer reused for another note keeps nothing
    // from the one before.
    NrOcorrRespRetencao = NFSe->Servico.Valores.IssRetido == stNormal ? -1 : 0;
    // Only the digits are compared, so punctuation in the municipality code does not hide a taker
    // abroad.
    NrOcorrCodigoPaisTomador = OnlyNumber(NFSe->Tomador.Endereco.CodigoMunicipio) == "9999999" ? 1 : -1;
  }
  return TNFSeW_ABRASFv2::GerarXml();
}

void TNFSeW_Betha202::DefinirIDDeclaracao() {
  // An RPS number "123" gives the ID "rps123".
  if (NFSe != nullptr) NFSe->InfID.ID = "rps" + OnlyNumber(NFSe->IdentificacaoRps.Numero);
}

}  // namespace vexa
