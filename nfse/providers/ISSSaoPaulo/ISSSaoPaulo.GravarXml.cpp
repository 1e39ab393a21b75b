/*
 * Writes the São Paulo RPS as an XML tree and converts its codes to and from text. GerarXml drives
 * the work: it checks its inputs, fixes the number format, creates the root and appends the
 * elements in layout order, calling the other Gerar methods for the nested groups. Those methods
 * read NFSe directly and rely on GerarXml having checked it. Tables paired by position hold the
 * codes for RPS type, status and ISS retention.
 */
#include "ISSSaoPaulo.GravarXml.hpp"

#include <array>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr const char* kID = "#1";

// Each text array is matched by index with the value array below it: trCupom at index 2 is written
// as "RPS-C". Reordering one array alone would silently change the codes.
constexpr std::array<std::string_view, 3> kTipoRPS{"RPS", "RPS-M", "RPS-C"};
constexpr std::array<TTipoRPS, 3> kTipoRPSValores{trRPS, trNFConjugada, trCupom};

constexpr std::array<std::string_view, 2> kStatusRPS{"N", "C"};
constexpr std::array<TStatusRPS, 2> kStatusRPSValores{srNormal, srCancelado};

constexpr std::array<std::string_view, 2> kISSRetido{"true", "false"};
constexpr std::array<TnfseSituacaoTributaria, 2> kISSRetidoValores{stRetencao, stNormal};

}  // namespace

// ---------------------------------------------------------------------------------------
// Codes

std::string TNFSeW_ISSSaoPaulo::TipoRPSToStr(TTipoRPS t) {
  return EnumeradoToStr<TTipoRPS>(t, kTipoRPS, kTipoRPSValores);
}

TTipoRPS TNFSeW_ISSSaoPaulo::StrToTipoRPS(bool& ok, std::string_view s) {
  return StrToEnumerado<TTipoRPS>(ok, s, kTipoRPS, kTipoRPSValores);
}

std::string TNFSeW_ISSSaoPaulo::StatusRPSToStr(TStatusRPS t) {
  return EnumeradoToStr<TStatusRPS>(t, kStatusRPS, kStatusRPSValores);
}

std::string TNFSeW_ISSSaoPaulo::ISSRetidoToStr(TnfseSituacaoTributaria t) {
  return EnumeradoToStr<TnfseSituacaoTributaria>(t, kISSRetido, kISSRetidoValores);
}

std::string TNFSeW_ISSSaoPaulo::AliquotaServicos(double Aliquota) {
  // The negated test also catches NaN, which a plain "<= 0" would let through; zero and negative
  // rates give "0" as well.
  if (!(Aliquota > 0)) return "0";
  // The rate arrives as a percentage and leaves as a fraction with two to four decimals: 5 gives
  // 0.05 and 2.75 gives 0.0275. The replacement turns a locale's decimal comma into a point.
  return FastStringReplace(FormatFloat("0.00##", Aliquota / 100), ",", ".", rfReplaceAll);
}

// ---------------------------------------------------------------------------------------
// The document

std::string TNFSeW_ISSSaoPaulo::ComQuebraDoProvedor(const std::string& Texto) {
  // The general line-break conversion runs first, then the provider's own break is put in; when
  // the provider defines none, the first result stands.
  const std::string r = TrocarQuebraDeLinha(Texto);
  const std::string quebra = QuebraDeLinhaProvedor();
  return quebra.empty() ? r : ChangeLineBreak(r, quebra);
}

bool TNFSeW_ISSSaoPaulo::GerarXml() {
  // Both pointers are dereferenced below, so a missing one stops the call before anything is
  // changed.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_ISSSaoPaulo.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // These two options follow Configuracao so that they prevail over whatever it sets.
  Opcoes().SuprimirDecimais = true;
  Opcoes().DecimalChar = '.';
  // Alerts and nodes left from an earlier call are dropped, which lets the same writer produce
  // another document.
  ListaDeAlertas.clear();
  Document().Clear();

  TNFSe& f = *NFSe;
  // This changes the caller's NFSe, not a copy: its ID becomes the plain RPS number.
  f.InfID.ID = f.IdentificacaoRps.Numero;

  auto raiz = CreateElement("RPS");
  const std::string& ns = FPAOwner()->GetConfigMsgDados().LoteRps().xmlns;
  // The namespace is applied while the root is still owned here. SetRootElement then takes
  // ownership, and "n" is only a borrowed pointer into the document.
  if (!ns.empty()) raiz->SetNamespace(ns, PrefixoPadrao);
  TVexaXmlNode* n = Document().SetRootElement(std::move(raiz));

  const auto& s = f.Servico;
  const auto& v = s.Valores;
  const auto& t = f.Tomador;
  const auto& cc = f.ConstrucaoCivil;
  // Each call appends at the end of the root, so the order of the calls below is the order of the
  // elements in the XML.
  auto add = [&](TVexaTipoCampo Tipo, const char* Tag, int16_t Min, int16_t Max, int16_t Ocorrencias,
                 const TVexaVariant& Valor) { n->AppendChild(AddNode(Tipo, kID, Tag, Min, Max, Ocorrencias, Valor)); };

  // The value is copied from NFSe.Assinatura as it stands, so it must be filled in before GerarXml
  // runs.
  add(tcStr, "Assinatura", 1, 2000, kSempre, f.Assinatura);
  n->AppendChild(GerarChaveRPS());
  add(tcStr, "TipoRPS", 1, 5, kSempre, TipoRPSToStr(f.IdentificacaoRps.Tipo));
  add(tcDat, "DataEmissao", 1, 10, kSempre, f.DataEmissao);
  add(tcStr, "StatusRPS", 1, 1, kSempre, StatusRPSToStr(f.StatusRps));
  add(tcStr, "TributacaoRPS", 1, 1, kSempre, FPAOwner()->TipoTributacaoRPSToStr(f.TipoTributacaoRPS));
  add(tcDe2, "ValorServicos", 1, 15, kSempre, v.ValorServicos);
  add(tcDe2, "ValorDeducoes", 1, 15, kSempre, v.ValorDeducoes);
  add(tcDe2, "ValorPIS", 1, 15, kPreenchido, v.ValorPis);
  add(tcDe2, "ValorCOFINS", 1, 15, kPreenchido, v.ValorCofins);
  add(tcDe2, "ValorINSS", 1, 15, kPreenchido, v.ValorInss);
  add(tcDe2, "ValorIR", 1, 15, kPreenchido, v.ValorIr);
  add(tcDe2, "ValorCSLL", 1, 15, kPreenchido, v.ValorCsll);
  // The list item is reduced to its digits: "01.07" goes out as "0107".
  add(tcStr, "CodigoServico", 1, 5, kSempre, OnlyNumber(s.ItemListaServico));
  add(tcStr, "AliquotaServicos", 1, 6, kSempre, AliquotaServicos(v.Aliquota));
  add(tcStr, "ISSRetido", 1, 5, kSempre, ISSRetidoToStr(v.IssRetido));
  n->AppendChild(GerarCPFCNPJTomador());
  add(tcStr, "InscricaoMunicipalTomador", 1, 8, kPreenchido, OnlyNumber(t.IdentificacaoTomador.InscricaoMunicipal));
  add(tcStr, "InscricaoEstadualTomador", 1, 19, kPreenchido, OnlyNumber(t.IdentificacaoTomador.InscricaoEstadual));
  add(tcStr, "RazaoSocialTomador", 1, 75, kPreenchido, t.RazaoSocial);
  n->AppendChild(GerarEnderecoTomador());
  add(tcStr, "EmailTomador", 1, 75, kPreenchido, t.Contato.Email);

  // The intermediary's CPF or CNPJ decides the whole group: without digits in it, the
  // registration, retention and e-mail are left out as well, even if filled.
  if (auto intermediario = GerarCPFCNPJIntermediario()) {
    const auto& i = f.Intermediario;
    n->AppendChild(std::move(intermediario));
    add(tcStr, "InscricaoMunicipalIntermediario", 1, 8, kPreenchido, OnlyNumber(i.Identificacao.InscricaoMunicipal));
    // "false" is filled text too, so a retention of stNormal is still written despite kPreenchido.
    add(tcStr, "ISSRetidoIntermediario", 1, 5, kPreenchido, ISSRetidoToStr(i.IssRetido));
    add(tcStr, "EmailIntermediario", 1, 75, kPreenchido, i.Contato.Email);
  }

  add(tcStr, "Discriminacao", 1, 2000, kSempre, ComQuebraDoProvedor(s.Discriminacao));
  add(tcDe2, "ValorCargaTributaria", 1, 15, kPreenchido, s.ValorCargaTributaria);
  add(tcDe4, "PercentualCargaTributaria", 1, 5, kPreenchido, s.PercentualCargaTributaria);
  add(tcStr, "FonteCargaTributaria", 1, 10, kPreenchido, s.FonteCargaTributaria);
  add(tcStr, "CodigoCEI", 1, 12, kPreenchido, cc.nCei);
  add(tcStr, "MatriculaObra", 1, 12, kPreenchido, cc.nMatri);
  const TTipoTributacaoRPS tt = f.TipoTributacaoRPS;
  // For these three kinds of taxation the municipality is omitted even when the service has a
  // code; for the others it is written when filled.
  if (tt != ttTribnoMun && tt != ttTribnoMunIsento && tt != ttTribnoMunImune)
    add(tcStr, "MunicipioPrestacao", 1, 7, kPreenchido, s.CodigoMunicipio);
  add(tcStr, "NumeroEncapsulamento", 1, 12, kPreenchido, cc.nNumeroEncapsulamento);
  add(tcDe2, "ValorTotalRecebido", 1, 15, kPreenchido, s.ValorTotalRecebido);
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSSaoPaulo::GerarChaveRPS() {
  const TNFSe& f = *NFSe;
  auto n = CreateElement("ChaveRPS");
  // The three values together identify the RPS. They are written as given, with no reduction to
  // digits here.
  n->AppendChild(AddNode(tcStr, kID, "InscricaoPrestador", 1, 11, kSempre,
                         f.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "Inscrição Municipal"));
  n->AppendChild(AddNode(tcStr, kID, "SerieRPS", 1, 5, kSempre, f.IdentificacaoRps.Serie, "Serie do RPS"));
  n->AppendChild(AddNode(tcStr, kID, "NumeroRPS", 1, 12, kSempre, f.IdentificacaoRps.Numero, "Numero do RPS"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSSaoPaulo::GerarDocumento(const char* ATag, const std::string& ADocumento) {
  const std::string digitos = OnlyNumber(ADocumento);
  // A document without digits, whether empty or only punctuation, yields null, so no empty group
  // element is created.
  if (digitos.empty()) return nullptr;
  auto n = CreateElement(ATag);
  n->AppendChild(AddNodeCNPJCPF(kID, kID, digitos, true, true));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSSaoPaulo::GerarCPFCNPJTomador() {
  return GerarDocumento("CPFCNPJTomador", NFSe->Tomador.IdentificacaoTomador.CpfCnpj);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSSaoPaulo::GerarCPFCNPJIntermediario() {
  return GerarDocumento("CPFCNPJIntermediario", NFSe->Intermediario.Identificacao.CpfCnpj);
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSSaoPaulo::GerarEnderecoTomador() {
  const TEndereco& e = NFSe->Tomador.Endereco;
  // The address element is created in every case; only its parts depend on being filled.
  auto n = CreateElement("EnderecoTomador");
  auto add = [&](const char* Tag, int16_t Max, const std::string& Valor) {
    n->AppendChild(AddNode(tcStr, kID, Tag, 1, Max, kPreenchido, Valor));
  };
  add("TipoLogradouro", 10, e.TipoLogradouro);
  add("Logradouro", 50, e.Endereco);
  add("NumeroEndereco", 9, e.Numero);
  add("ComplementoEndereco", 30, e.Complemento);
  add("Bairro", 50, e.Bairro);
  // Cidade takes the municipality's code, not its name.
  add("Cidade", 10, e.CodigoMunicipio);
  add("UF", 2, e.UF);
  // The postal code loses its hyphen, 12345-678 becoming 12345678, which fits the maximum of 8.
  add("CEP", 8, OnlyNumber(e.CEP));
  return n;
}

}  // namespace vexa
