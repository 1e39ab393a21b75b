// The national provider's operations besides emission: queries by DPS identifier and by
// access key, event registration and query, document distribution, municipal parameters
// and the DANFSe. Every one but the event registration is a GET whose request is its
// path; the event request is signed and posted by the payload step of the provider.
//
// Values that a caller puts into an address are checked (keys, identifiers) or
// percent-encoded; values put into the event document are escaped; file names made of
// answer values go through the safe file-name rule of the provider base.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PadraoNacional.Comum.hpp"
#include "PadraoNacional.Provider.hpp"
#include "VexaClock.hpp"
#include "VexaHttpClient.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

constexpr std::string_view kPathDps = "/dps/";
constexpr std::string_view kPathNFSe = "/nfse/";
constexpr std::string_view kPathEventos = "/eventos";
constexpr std::string_view kPathDFe = "/DFe/";
constexpr std::string_view kPathDFeNFSe = "/NFSe/";
constexpr std::string_view kPathDFeEventos = "/Eventos";
// The municipal parameters resource, below the national data host.
constexpr std::string_view kPathParametros = "/parametrizacao/";
constexpr std::string_view kPathDanfse = "/danfse/";

constexpr std::string_view kMembroEventoConsultado = "eventoXmlGZipB64";
constexpr std::string_view kDocumentosLocalizados = "DOCUMENTOS_LOCALIZADOS";

constexpr size_t kTamanhoCNPJ = 14;

// The NSU after one read: the largest NSU has none after it, and the distribution stays there
// rather than turn negative.
int64_t NSUSeguinte(int64_t ANSU) { return ANSU < std::numeric_limits<int64_t>::max() ? ANSU + 1 : ANSU; }
constexpr size_t kTamanhoCPF = 11;
constexpr size_t kTamanhoIdDPS = 45;  // "DPS" + 42 digits

constexpr std::string_view kChaveNFSeInvalida = "Chave da NFSe inválida: deve ter 50 dígitos.";
constexpr std::string_view kChaveDPSInvalida = "Chave da DPS inválida: deve ser \"DPS\" seguido de 42 dígitos.";

bool ChaveNFSeValida(std::string_view s) { return s.size() == kTamanhoChaveNFSe && StrIsNumber(s); }
bool IdDPSValido(std::string_view s) {
  return s.size() == kTamanhoIdDPS && s.substr(0, 3) == "DPS" && StrIsNumber(s.substr(3));
}

// X118 for an empty key ("not informed") or one that cannot name an NFS-e; true when it can.
bool ConferirChaveNFSe(TNFSeWebserviceResponse& Response, const std::string& AChave) {
  if (AChave.empty())
    TVexaNFSeXProvider::AdicionarErro(Response, Cod118, Desc118);
  else if (!ChaveNFSeValida(AChave))
    TVexaNFSeXProvider::AdicionarErro(Response, Cod118, kChaveNFSeInvalida);
  return Response.Erros().Count() == 0;
}

// The numeric part of an event code ("101101" of "e101101"); empty for teNenhum.
std::string CodigoEvento(TtpEvento t) {
  const std::string codigo = tpEventoToStr(t);
  return codigo.empty() ? codigo : codigo.substr(1);
}

// The event type of a numeric code; teNenhum for a code outside the table.
TtpEvento TipoEventoDoCodigo(std::string_view ACodigo) {
  bool ok = false;
  const TtpEvento t = StrTotpEvento(ok, "e" + std::string(ACodigo));
  return ok ? t : teNenhum;
}

// What an event request carries after its "xDesc".
enum class TCamposEvento {
  Nenhum,
  Cancelamento,  // cMotivo (1, 2, 9) and xMotivo
  Substituicao,  // cMotivo (01 … 05, 99), xMotivo when given, chSubstituta
  Rejeicao,      // cMotivo (1 … 5, 9) and xMotivo when given; in 1.00 inside "infRej"
};

// The events a taxpayer registers, with their fields and the description each version's
// schema fixes ("xDesc"; the older form has those of 1.00). The others (deferral and
// refusal of a fiscal analysis, annulment of a rejection, the municipality's own
// cancellation, block and unblock) carry the municipal agent's CPF and are registered by
// the tax administration.
struct TLeiauteEvento {
  TtpEvento Tipo;
  TCamposEvento Campos;
  std::string_view xDesc100;
  std::string_view xDesc101;
};

constexpr TLeiauteEvento kLeiautesEvento[] = {
    {teCancelamento, TCamposEvento::Cancelamento, "Cancelamento de NFS-e", "Cancelamento de NFS-e"},
    {teCancelamentoSubstituicao, TCamposEvento::Substituicao, "Cancelamento de NFS-e por Substituicao",
     "Cancelamento de NFS-e por Substituição"},
    {teAnaliseParaCancelamento, TCamposEvento::Cancelamento, "Solicitacao de Analise Fiscal para Cancelamento de NFS-e",
     "Solicitação de Análise Fiscal para Cancelamento de NFS-e"},
    {teConfirmacaoPrestador, TCamposEvento::Nenhum, "Confirmação do Prestador",
     "Manifestação de NFS-e - Confirmação do Prestador"},
    {teConfirmacaoTomador, TCamposEvento::Nenhum, "Confirmação do Tomador",
     "Manifestação de NFS-e - Confirmação do Tomador"},
    {teConfirmacaoIntermediario, TCamposEvento::Nenhum, "Confirmação do Intermediário",
     "Manifestação de NFS-e - Confirmação do Intermediário"},
    {teConfirmacaoTacita, TCamposEvento::Nenhum, "Confirmação Tácita", "Manifestação de NFS-e - Confirmação Tácita"},
    {teRejeicaoPrestador, TCamposEvento::Rejeicao, "Rejeição do Prestador",
     "Manifestação de NFS-e - Rejeição do Prestador"},
    {teRejeicaoTomador, TCamposEvento::Rejeicao, "Rejeição do Tomador", "Manifestação de NFS-e - Rejeição do Tomador"},
    {teRejeicaoIntermediario, TCamposEvento::Rejeicao, "Rejeição do Intermediário",
     "Manifestação de NFS-e - Rejeição do Intermediário"},
};

// The layout of a type; nullptr for one this component does not send.
const TLeiauteEvento* LeiauteDoEvento(TtpEvento t) {
  for (const TLeiauteEvento& l : kLeiautesEvento)
    if (l.Tipo == t) return &l;
  return nullptr;
}

// What an event read carries into a response or a summary, which name it alike.
template <class De, class Para>
void CopiarEvento(const De& AEvento, Para& ADestino) {
  ADestino.idEvento = AEvento.idEvento;
  ADestino.nSeqEvento = AEvento.nSeqEvento;
  ADestino.Data = AEvento.Data;
  ADestino.tpEvento = AEvento.tpEvento;
  ADestino.idNota = AEvento.idNota;
}

// The summary's kind of an event of the event query: "Evento de <description>".
std::string TipoDocEvento(TtpEvento t) { return "Evento de " + tpEventoToDesc(t); }

// The service code's digits regrouped 2.2.2.3 ("010203456" -> "01.02.03.456"), as the
// parameters service names a service: the national taxation code (6 digits, as the DPS
// carries it in cTribNac) and its 3-digit subdivision. A code of 6 digits has none:
// "010101" is "01.01.01.000". (ConferirCodigoServico lets no other length through.)
std::string CodigoServicoAgrupado(std::string_view ACodigo) {
  std::string d = OnlyNumber(ACodigo);
  if (d.size() == 6) d += "000";
  return Copy(d, 1, 2) + "." + Copy(d, 3, 2) + "." + Copy(d, 5, 2) + "." + Copy(d, 7, 3);
}

// The service code of a parameter query: the national taxation code (6 digits) or the
// code with its subdivision (9), written with or without its dots; false with X123
// naming the code otherwise.
bool ConferirCodigoServico(TNFSeWebserviceResponse& Response, const std::string& ACodigo) {
  std::string digitos;
  bool soDigitos = true;
  for (char c : ACodigo) {
    if (c >= '0' && c <= '9')
      digitos += c;
    else if (c != '.' && c != ' ')
      soDigitos = false;
  }
  if (Trim(ACodigo).empty()) {
    TVexaNFSeXProvider::AdicionarErro(Response, Cod123, Desc123);
    return false;
  }
  if (soDigitos && (digitos.size() == 6 || digitos.size() == 9)) return true;
  TVexaNFSeXProvider::AdicionarErro(Response, Cod123,
                                    "Código do Serviço inválido: \"" + ACodigo +
                                        "\"; a consulta de parâmetros pede o código de tributação nacional, com 6 "
                                        "dígitos (\"010101\"), ou com o seu desdobramento, com 9 (\"01.01.01.001\")");
  return false;
}

// Loads the text into the document and gives its root element (raises without one).
const TVexaXmlNode& RaizDe(TVexaXmlDocument& ADoc, const std::string& AXml) {
  ADoc.LoadFromXml(AXml);
  const TVexaXmlNode* raiz = ADoc.Root();
  if (raiz == nullptr) throw EVexaNFSeException("Documento retornado sem elemento raiz.");
  return *raiz;
}

std::string Atributo(const TVexaXmlNode* ANo, std::string_view ANome) {
  if (ANo == nullptr) return {};
  const TVexaXmlAttribute* a = ANo->Attributes().Items(ANome);
  return a == nullptr ? std::string() : Trim(a->Content());
}

// The objects of an array member, in order (other kinds of elements are skipped).
template <class F>
void ParaCadaObjeto(TVexaJSONObject* AObjeto, std::string_view AMembro, F&& AFazer) {
  if (AObjeto == nullptr) return;
  TVexaJSONNode& no = AObjeto->JSON();
  const auto m = no.find(std::string(AMembro));
  if (m == no.end() || !m->is_array()) return;
  for (TVexaJSONNode& elemento : *m) {
    if (!elemento.is_object()) continue;
    TVexaJSONObject item(&elemento);
    AFazer(item);
  }
}

// A date member as local date-and-time text; empty when absent.
std::string TextoData(const TVexaJSONObject& AObjeto, std::string_view AMembro) {
  const TDateTime d = AObjeto.GetAsISODateTime(AMembro);
  return d == 0 ? std::string() : DateTimeToStr(d);
}

// The history lines of an object: its "historico" entries.
void LerHistorico(TVexaJSONObject& AObjeto, std::vector<std::string>& ALinhas) {
  ParaCadaObjeto(&AObjeto, "historico", [&](TVexaJSONObject& h) {
    ALinhas.push_back("Data Inicial: " + TextoData(h, "dataInicioVigencia"));
    ALinhas.push_back("Data Final: " + TextoData(h, "dataFimVigencia"));
  });
}

// A "1" reads " - Sim", anything else " - Não".
std::string SimNao(const std::string& AValor) { return AValor + (AValor == "1" ? " - Sim" : " - Não"); }

// The processing date of the parameters answer: day first ("DD-MM-YYYY"); a year-first
// (ISO) text is read as such.
TDateTime DataParametros(const TVexaJSONObject& AJson) {
  const std::string s = AJson.GetAsString("dataHoraProcessamento");
  if (s.empty()) return 0;
  if (s.size() >= 5 && StrIsNumber(s.substr(0, 4)) && s[4] == '-') return Iso8601ToDateTime(s);
  return EncodeDataHora(s, "DD-MM-YYYY");
}

// What the official schemas ask of the values a caller gives: the author's document, the
// application's version, the reason's code in the event's table, its text, the substitute's
// key. Each fault is an error; nothing is built then.
void ConferirEvento(TNFSeWebserviceResponse& Response, const TpedRegEvento& R, TCamposEvento ACampos,
                    const std::string& AAutor) {
  auto Erro = [&](std::string_view Codigo, const std::string& Texto) {
    TVexaNFSeXProvider::AdicionarErro(Response, Codigo, Texto);
  };
  auto Invalido = [&](const std::string& Texto) { Erro(Cod800, std::string(Desc800) + Texto); };
  const std::string evento = tpEventoToStr(R.tpEvento);

  if (AAutor.empty())
    Erro(Cod130, std::string(Desc130));
  else if (AAutor.size() != kTamanhoCNPJ && AAutor.size() != kTamanhoCPF)
    Invalido("Emitente.CNPJ \"" + AAutor + "\" não é um CNPJ (14 dígitos) nem um CPF (11 dígitos).");

  const int ver = LengthNativeString(R.verAplic);
  if (ver < 1 || ver > 20 || Trim(R.verAplic) != R.verAplic)
    Invalido("verAplic deve ter de 1 a 20 caracteres, sem brancos nas pontas.");

  // Reason codes of the event's official table.
  static constexpr int kCancelamento[] = {1, 2, 9};
  static constexpr int kSubstituicao[] = {1, 2, 3, 4, 5, 99};
  static constexpr int kRejeicao[] = {1, 2, 3, 4, 5, 9};
  std::span<const int> codigos;
  bool motivoObrigatorio = false;
  switch (ACampos) {
    case TCamposEvento::Cancelamento:
      codigos = kCancelamento;
      motivoObrigatorio = true;
      break;
    case TCamposEvento::Substituicao: codigos = kSubstituicao; break;
    case TCamposEvento::Rejeicao: codigos = kRejeicao; break;
    case TCamposEvento::Nenhum: return;
  }
  if (std::find(codigos.begin(), codigos.end(), R.cMotivo) == codigos.end()) {
    std::string aceitos;
    for (const int c : codigos) aceitos += (aceitos.empty() ? "" : ", ") + std::to_string(c);
    Erro(Cod109, "Código do motivo " + std::to_string(R.cMotivo) + " inválido para o evento " + evento +
                     " (aceitos: " + aceitos + ").");
  }
  // The reason's text: 15 to 255 characters where it is written.
  const int tamanho = LengthNativeString(R.xMotivo);
  if (R.xMotivo.empty() && motivoObrigatorio)
    Erro(Cod110, std::string(Desc110));
  else if (!R.xMotivo.empty() && (tamanho < 15 || tamanho > 255 || Trim(R.xMotivo) != R.xMotivo))
    Invalido("xMotivo do evento " + evento + " deve ter de 15 a 255 caracteres, sem brancos nas pontas.");

  if (ACampos == TCamposEvento::Substituicao) {
    if (R.chSubstituta.empty())
      Erro(Cod135, std::string(Desc135));
    else if (!ChaveNFSeValida(R.chSubstituta))
      Invalido("chSubstituta \"" + R.chSubstituta + "\" inválida: deve ter 50 dígitos.");
  }
}

bool EhPDF(std::string_view ATexto) { return ATexto.substr(0, 5) == "%PDF-"; }

// The kinds of document of a distribution lot this reader reads, of the service's list
// (TipoDocumentoRequisicao): an NFS-e, an event, and the documents of other kinds - a CNC,
// a DPS, an event request - read as such (no NFS-e, no processed event). The list's
// "NENHUM" states no kind at all.
constexpr std::string_view kTipoNenhum = "NENHUM";
bool TipoDocumentoConhecido(std::string_view ATipo) {
  for (const std::string_view t : {"NFSE", "EVENTO", "CNC", "DPS", "PEDIDO_REGISTRO_EVENTO"})
    if (ATipo == t) return true;
  return false;
}

// The document's sequence number (64 bits, as the distribution service counts); one
// that is no integer leaves 0 and an alert, and the document is read all the same.
int64_t NSUDoDocumento(const TVexaJSONObject& AItem, TNFSeWebserviceResponse& Response) {
  try {
    return AItem.GetAsInt64("NSU");
  } catch (const std::exception& E) {
    Response.Alertas().New().Descricao = std::string("NSU não lido: ") + E.what();
    return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shared steps

void TVexaNFSeProviderPadraoNacional::PrepararGet(TNFSeWebserviceResponse& Response, const std::string& APath) {
  FpPath = APath;
  FpMethod = "GET";
  Response.ArquivoEnvio = APath;
}

TVexaNFSeProviderPadraoNacional::TEventoLido TVexaNFSeProviderPadraoNacional::LerEvento(const std::string& AXml) {
  TVexaXmlDocument doc;
  const TVexaXmlNode& raiz = RaizDe(doc, AXml);
  const TVexaXmlNode* inf = Filho(&raiz, "infEvento");
  TEventoLido e;
  e.idEvento = OnlyNumber(Atributo(inf, "Id"));
  if (e.idEvento.empty()) return e;
  e.nSeqEvento = LerInt(inf, "nSeqEvento");
  e.Data = LerData(inf, "dhProc", tcDatHor);
  // The Id is the key (50 digits), the event code (6) and the sequence (3).
  e.ChaveNoId = e.idEvento.size() >= kTamanhoChaveNFSe ? Copy(e.idEvento, 1, 50) : "";
  e.CodigoNoId = Copy(e.idEvento, 51, 6);
  e.tpEvento = e.CodigoNoId.size() == 6 ? TipoEventoDoCodigo(e.CodigoNoId) : teNenhum;
  e.idNota = LerStr(Filho(Filho(inf, "pedRegEvento"), "infPedReg"), "chNFSe");
  return e;
}

void TVexaNFSeProviderPadraoNacional::GuardarEvento(TEventoLido& AEvento, const std::string& AXml) {
  // Saved as received: the service's signature stays verifiable.
  SalvarXmlEvento(AEvento.idEvento + "-procEveNFSe", AXml, AEvento.PathNome);
}

bool TVexaNFSeProviderPadraoNacional::EventoDoPedido(TNFSeWebserviceResponse& Response, const TEventoLido& AEvento,
                                                     const std::string& AChave, TtpEvento ATipo, int ASeq) {
  const std::string& codigo = AEvento.CodigoNoId;
  return RespostaDoPedido(Response, "da NFS-e de chave", {"o pedido", AChave},
                          {{"o evento retornado (infPedReg/chNFSe)", AEvento.idNota},
                           {"o evento retornado (infEvento Id)", AEvento.ChaveNoId}}) &&
         (ATipo == teNenhum ||
          RespostaDoPedido(Response, "do tipo de evento", {"o pedido", tpEventoToStr(ATipo)},
                           {{"o evento retornado (infEvento Id)", codigo.size() == 6 ? "e" + codigo : ""}})) &&
         (ASeq == 0 ||
          RespostaDoPedido(Response, "do evento de sequência", {"o pedido", std::to_string(ASeq)},
                           {{"o evento retornado (infEvento/nSeqEvento)",
                             AEvento.nSeqEvento == 0 ? "" : std::to_string(AEvento.nSeqEvento)}}));
}

bool TVexaNFSeProviderPadraoNacional::EventoDaResposta(TVexaJSONObject& AJson, TNFSeWebserviceResponse& Response,
                                                       TEventoLido& AEvento, std::string& AXml,
                                                       const std::string& AChave, TtpEvento ATipo, int ASeq) {
  const std::string b64 = AJson.GetAsString(kMembroEventoConsultado);
  // Without the member the service's errors say why; without them, nothing came.
  if (b64.empty()) {
    if (Response.Erros().Count() == 0) AdicionarErro(Response, Cod211, Desc211);
    return false;
  }
  AXml = DescompactarBase64(b64);
  if (!AXml.empty()) AEvento = LerEvento(AXml);
  if (AEvento.idEvento.empty()) {
    AdicionarErro(Response, Cod211, Desc211);
    return false;
  }
  if (!EventoDoPedido(Response, AEvento, AChave, ATipo, ASeq)) return false;
  GuardarEvento(AEvento, AXml);
  AplicarEvento(AEvento, Response);
  return true;
}

void TVexaNFSeProviderPadraoNacional::AplicarEvento(const TEventoLido& AEvento, TNFSeWebserviceResponse& Response) {
  CopiarEvento(AEvento, Response);
  Response.PathNome = AEvento.PathNome;
}

TVexaNFSeProviderPadraoNacional::TLoteDFeLido TVexaNFSeProviderPadraoNacional::LerLoteDFe(
    TVexaJSONObject& AJson, TNFSeWebserviceResponse& Response, bool AApenasEventos, TtpEvento ATipo,
    const std::string& AChave, int64_t ANSU) {
  Response.Data = AJson.GetAsISODateTime("DataHoraProcessamento");
  Response.Situacao = AJson.GetAsString("StatusProcessamento");
  TLoteDFeLido lote;
  if (Response.Situacao != kDocumentosLocalizados) return lote;
  // A lot asked from an NSU starts there: one that holds documents below it is not the
  // lot asked, and nothing of it is read.
  if (ANSU > 0) {
    std::string abaixo;
    ParaCadaObjeto(&AJson, "LoteDFe", [&](TVexaJSONObject& item) {
      if (!item.ValueExists("NSU")) return;
      try {
        if (const int64_t nsu = item.GetAsInt64("NSU"); nsu < ANSU)
          abaixo += (abaixo.empty() ? "" : ", ") + std::to_string(nsu);
      } catch (const std::exception&) {
        // an NSU that is no integer is alerted when the document is read
      }
    });
    if (!abaixo.empty()) {
      AdicionarErro(Response, Cod216,
                    std::string(Desc216) + "o pedido é do lote a partir do NSU " + std::to_string(ANSU) +
                        ", e o lote retornado traz documentos de NSU abaixo dele (" + abaixo +
                        "): nada do lote foi lido");
      Response.Sucesso = false;
      return lote;
    }
  }
  // Where the distribution goes on: the first document not read, else past the last.
  bool semLeitura = false;  // a document not read whose NSU is unknown
  int64_t primeiroNaoLido = -1, maiorLido = -1;
  std::string porqueNaoLido;  // why the first document not read was not
  // The invoices the lot's NFS-e are matched to, each taking one.
  TIndiceNotas notas(dynamic_cast<TVexaNFSeX&>(*Owner()).NotasFiscais());
  ParaCadaObjeto(&AJson, "LoteDFe", [&](TVexaJSONObject& item) {
    const std::string tipo = item.GetAsString("TipoDocumento");
    bool nsuLido = false;
    int64_t nsu = 0;
    auto NSU = [&] {
      if (!nsuLido) nsu = NSUDoDocumento(item, Response);
      nsuLido = true;
      return nsu;
    };
    TNFSeResumoCollectionItem* resumo = nullptr;
    // What the lot states of the document; a document that is no event has no event type.
    auto Resumo = [&]() -> TNFSeResumoCollectionItem& {
      if (resumo == nullptr) {
        resumo = &Response.Resumos().New();
        resumo->NSU = NSU();
        resumo->ChaveDFe = item.GetAsString("ChaveAcesso");
        resumo->TipoDoc = tipo;
        resumo->TipoEvento = item.GetAsString("TipoEvento");
        resumo->tpEvento = teNenhum;
        try {
          resumo->Data = item.GetAsISODateTime("DataHoraGeracao");
        } catch (const std::exception&) {
          // a generation time that is no date leaves none
        }
      }
      return *resumo;
    };
    bool lido = false;
    std::string porque;  // why the document was not read
    // The document as the alerts name it.
    auto Qual = [&] { return "NSU " + std::to_string(NSU()) + (tipo.empty() ? std::string() : ", " + tipo); };
    try {
      // Every document of a distribution has its summary, one without its file or that
      // cannot be read included; a list of events summarises the events it gives.
      // A lot asked for one key: a document of another is not the lot's, and is passed over.
      const bool outraChave =
          !RespostaDoPedido(Response, "da NFS-e de chave", {"o pedido", AChave},
                            {{"o documento do lote (" + Qual() + ", ChaveAcesso)", item.GetAsString("ChaveAcesso")}});
      if (!outraChave && !AApenasEventos) Resumo();
      if (outraChave) {
        lido = true;
      } else if (!TipoDocumentoConhecido(tipo)) {
        // A document without a kind, or of a kind this reader does not know, is passed
        // over, and said so.
        Response.Alertas().New().Descricao = std::string(tipo == kTipoNenhum ? "Documento do lote sem tipo ("
                                                                             : "Documento do lote de tipo desconhecido (") +
                                             Qual() + "): não foi lido; a distribuição passa adiante dele";
        lido = true;
      } else if (const std::string xml = DescompactarBase64(item.GetAsString("ArquivoXml")); xml.empty()) {
        Response.Alertas().New().Descricao =
            "Documento do lote sem ArquivoXml (" + Qual() + "): só o resumo do que o lote informa; não foi lido";
        porque = "veio sem o arquivo (ArquivoXml)";
      } else if (tipo == "NFSE") {
        TVexaXmlDocument doc;
        const TVexaXmlNode* raiz = AApenasEventos ? nullptr : &RaizDe(doc, xml);
        if (raiz != nullptr && RespostaDoPedido(Response, "da NFS-e de chave", {"o pedido", AChave},
                                                {{"a NFS-e do lote (infNFSe Id)", ChaveDaNFSe(*raiz)}})) {
          const TNotaFiscal& nota = ReceberNFSe(*raiz, notas);
          TNFSeResumoCollectionItem& r = Resumo();
          r.NumeroNota = nota.NFSe().Numero;
          r.idNota = r.ChaveDFe;
          r.NomeArq = nota.NomeArq;
        }
        lido = true;
      } else {
        // An event, or a document of another kind (a CNC, a DPS, an event request), which
        // is read and summarised.
        TEventoLido e = LerEvento(xml);
        lido = true;
        if (!e.idEvento.empty() && (ATipo == teNenhum || e.tpEvento == ATipo) &&
            EventoDoPedido(Response, e, AChave, teNenhum)) {
          GuardarEvento(e, xml);
          AplicarEvento(e, Response);
          TNFSeResumoCollectionItem& r = Resumo();
          CopiarEvento(e, r);
          if (AApenasEventos) r.TipoDoc = TipoDocEvento(e.tpEvento);
          ++lote.Eventos;
        }
      }
    } catch (const std::exception& E) {
      AdicionarErroLeitura(Response, E);
      porque = "não pôde ser lido";
    }
    if (AApenasEventos) return;
    if (lido) {
      maiorLido = std::max(maiorLido, NSU());
    } else if (NSU() > 0) {
      if (primeiroNaoLido < 0 || NSU() < primeiroNaoLido) {
        primeiroNaoLido = NSU();
        porqueNaoLido = "o documento desse NSU" + (tipo.empty() ? std::string() : " (" + tipo + ")") + " " + porque;
      }
    } else {
      semLeitura = true;
    }
  });
  if (semLeitura) {
    lote.ProximoNSU = -1;
  } else if (primeiroNaoLido >= 0) {
    lote.ProximoNSU = primeiroNaoLido;
    // The distribution stays at a document the service may never give whole: which one,
    // and how to go past it.
    TNFSeEventoCollectionItem& a = Response.Alertas().New();
    a.Descricao = "A distribuição fica no NSU " + std::to_string(primeiroNaoLido) + ": " + porqueNaoLido +
                  ", e a consulta a partir dele (ProximoNSU) o pede de novo";
    a.Correcao = "Para seguir sem ele, consulte a partir do NSU " + std::to_string(NSUSeguinte(primeiroNaoLido)) +
                 " (o documento do NSU " + std::to_string(primeiroNaoLido) + " fica sem ler)";
  } else if (maiorLido > 0) {
    lote.ProximoNSU = NSUSeguinte(maiorLido);
  }
  return lote;
}

TNotaFiscal& TVexaNFSeProviderPadraoNacional::ReceberNFSe(const TVexaXmlNode& ARaiz) {
  TIndiceNotas notas(dynamic_cast<TVexaNFSeX&>(*Owner()).NotasFiscais());
  return ReceberNFSe(ARaiz, notas);
}

TNotaFiscal& TVexaNFSeProviderPadraoNacional::ReceberNFSe(const TVexaXmlNode& ARaiz, TIndiceNotas& ANotas) {
  // What holds no issued NFS-e is never taken for one (an empty invoice).
  const TVexaXmlNode* infNFSe = Filho(&ARaiz, "infNFSe");
  if (ARaiz.LocalName() != "NFSe") throw EVexaNFSeException("Documento não reconhecido: " + ARaiz.LocalName());
  if (infNFSe == nullptr) throw EVexaNFSeException("NFS-e sem o grupo infNFSe.");
  const TVexaXmlNode* infDPS = Filho(Filho(infNFSe, "DPS"), "infDPS");
  const std::string nDPS = LerStr(infDPS, "nDPS");
  const TVexaXmlNode* prest = Filho(infDPS, "prest");
  std::string CnpjCpf = LerStr(prest, "CNPJ");
  if (CnpjCpf.empty()) CnpjCpf = LerStr(prest, "CPF");
  // The invoice of that DPS: its number, series and provider.
  TNotaFiscal* nota = ANotas.PorRps(TRpsDaResposta(nDPS, LerStr(infDPS, "serie"), CnpjCpf));
  TNotaFiscal& lida = CarregarXmlNfse(nota, DocumentoRecebido(ARaiz));
  SalvarXmlNfse(lida);
  return lida;
}

void TVexaNFSeProviderPadraoNacional::SalvarPDFRetornado(TNFSeWebserviceResponse& Response, const std::string& AChave) {
  if (EhPDF(Response.ArquivoRetorno)) {
    Response.PathNome = SalvarPDFNfse(AChave, Response.ArquivoRetorno);
  } else if (RespostaSemConteudo(Response)) {
    return;
  } else {
    // An error page or object: the service's own messages when it is one of its JSON
    // answers, and in any case no PDF.
    try {
      const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(Response.ArquivoRetorno);
      ProcessarMensagemDeErros(*json, Response);
    } catch (const std::exception&) {
    }
    if (Response.Erros().Count() == 0) AdicionarErro(Response, Cod214, Desc214);
  }
  Response.Sucesso = Response.Erros().Count() == 0;
}

// ---------------------------------------------------------------------------------------
// Query by DPS identifier

void TVexaNFSeProviderPadraoNacional::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  const std::string& id = Response.NumeroRps;
  if (id.empty()) {
    AdicionarErro(Response, Cod126, Desc126);
    return;
  }
  if (!IdDPSValido(id)) {
    AdicionarErro(Response, Cod126, kChaveDPSInvalida);
    return;
  }
  PrepararGet(Response, std::string(kPathDps) + id);
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    Response.Data = json.GetAsISODateTime("dataHoraProcessamento");
    std::string idDps;
    if (!DPSDoPedido(json, Response, {"o pedido", Response.NumeroRps}, idDps)) return;
    Response.idNota = json.GetAsString("chaveAcesso");
  });
}

// ---------------------------------------------------------------------------------------
// Query by access key

void TVexaNFSeProviderPadraoNacional::PrepararConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) {
  const std::string& chave = Response.InfConsultaNFSe().ChaveNFSe;
  if (!ConferirChaveNFSe(Response, chave)) return;
  PrepararGet(Response, std::string(kPathNFSe) + chave);
  Response.Metodo = tmConsultarNFSePorChave;
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoConsultaNFSeporChave(TNFSeConsultaNFSeResponse& Response) {
  if (Response.InfConsultaNFSe().tpRetorno == trPDF) {
    SalvarPDFRetornado(Response, Response.InfConsultaNFSe().ChaveNFSe);
    return;
  }
  const TIdentificador pedida = {"o pedido", Response.InfConsultaNFSe().ChaveNFSe};
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    Response.Data = json.GetAsISODateTime("dataHoraProcessamento");
    if (!RespostaDoPedido(Response, "da NFS-e de chave", pedida,
                          {{"a chaveAcesso do retorno", json.GetAsString("chaveAcesso")}}))
      return;
    TVexaXmlDocument doc;
    const TVexaXmlNode* raiz = NFSeDaResposta(json, Response, doc);
    if (raiz != nullptr &&
        RespostaDoPedido(Response, "da NFS-e de chave", pedida, {{"a NFS-e retornada (infNFSe Id)", ChaveDaNFSe(*raiz)}}))
      ReceberNFSe(*raiz);
  });
}

// ---------------------------------------------------------------------------------------
// Event registration

void TVexaNFSeProviderPadraoNacional::PrepararEnviarEvento(TNFSeEnviarEventoResponse& Response) {
  TpedRegEvento& R = Response.InfEvento().pedRegEvento();
  // A request needs the key and the event.
  if (R.chNFSe.empty() || R.tpEvento == teNenhum) {
    AdicionarErro(Response, Cod004, Desc004);
    return;
  }
  if (!ConferirChaveNFSe(Response, R.chNFSe)) return;
  const TLeiauteEvento* leiaute = LeiauteDoEvento(R.tpEvento);
  if (leiaute == nullptr) {
    AdicionarErro(Response, Cod001,
                  "O evento " + tpEventoToStr(R.tpEvento) + " (" + tpEventoToDesc(R.tpEvento) +
                      ") é registrado pela administração tributária municipal: este componente não o envia.");
    return;
  }
  TConfiguracoesNFSe& cfg = ConfiguracoesNFSeObrigatoria();
  // The author by the configured document: 14 digits a CNPJ, 11 a CPF. A CNPJ with
  // letters is the author whole or not at all: never the digits it holds.
  const std::string autor = OnlyAlphaNum(cfg.Geral().Emitente().CNPJ);
  if (!autor.empty() && !StrIsNumber(autor) && !CNPJComLetrasAceito(ConfigGeral().Versao)) {
    AdicionarErro(Response, Cod800,
                  std::string(Desc800) + "CNPJAutor: Emitente.CNPJ \"" + autor + "\" tem letras; a versão " +
                      VersaoEvento() + " do evento nacional aceita só dígitos.");
    return;
  }
  ConferirEvento(Response, R, leiaute->Campos, autor);
  if (Response.Erros().Count() > 0) return;

  const bool anterior = PedRegEventoNumerado();
  const bool v101 = VersaoEvento() == "1.01";
  const std::string codigo = CodigoEvento(R.tpEvento);
  // The older form numbers the request: the identifier carries its three digits.
  const std::string sequencia = FormatFloat("000", R.nPedRegEvento > 0 ? R.nPedRegEvento : 1);
  R.ID = R.chNFSe + codigo + (anterior ? sequencia : "");
  if (R.tpAmb == 0) R.tpAmb = AmbienteComponente() == taProducao ? 1 : 2;
  if (R.dhEvento == 0) R.dhEvento = AgoraNoEmissor();

  auto Elemento = [](std::string_view Nome, std::string_view Valor) {
    return "<" + std::string(Nome) + ">" + EscaparTextoXml(Valor) + "</" + std::string(Nome) + ">";
  };
  auto Opcional = [&](std::string_view Nome, std::string_view Valor) {
    return Valor.empty() ? std::string() : Elemento(Nome, Valor);
  };
  std::string campos;
  switch (leiaute->Campos) {
    case TCamposEvento::Cancelamento:
      campos = Elemento("cMotivo", std::to_string(R.cMotivo)) + Elemento("xMotivo", R.xMotivo);
      break;
    case TCamposEvento::Substituicao:
      // The substitution's reason codes have two digits ("01" … "05", "99").
      campos = Elemento("cMotivo", FormatFloat("00", R.cMotivo)) + Opcional("xMotivo", R.xMotivo) +
               Elemento("chSubstituta", R.chSubstituta);
      break;
    case TCamposEvento::Rejeicao:
      campos = Elemento("cMotivo", std::to_string(R.cMotivo)) + Opcional("xMotivo", R.xMotivo);
      // Version 1.00 (and the older form) encloses them in "infRej".
      if (!v101) campos = "<infRej>" + campos + "</infRej>";
      break;
    case TCamposEvento::Nenhum: break;
  }

  const std::string dhEvento = DateTimeTodh(R.dhEvento) + FusoDoEmissor(R.dhEvento);
  const std::string evento = "e" + codigo;
  const std::string xml =
      "<pedRegEvento xmlns=\"" + EscaparTextoXml(ConfigMsgDados().EnviarEvento().xmlns) + "\" versao=\"" +
      VersaoEvento() + "\"><infPedReg Id=\"PRE" + R.ID + "\">" + Elemento("tpAmb", std::to_string(R.tpAmb)) +
      Elemento("verAplic", R.verAplic) + Elemento("dhEvento", dhEvento) +
      Elemento(autor.size() == kTamanhoCNPJ ? "CNPJAutor" : "CPFAutor", autor) + Elemento("chNFSe", R.chNFSe) +
      (anterior ? Elemento("nPedRegEvento", sequencia) : std::string()) + "<" + evento + ">" +
      Elemento("xDesc", v101 ? leiaute->xDesc101 : leiaute->xDesc100) + campos + "</" + evento +
      "></infPedReg></pedRegEvento>";

  // Saved once signed, as it goes out (AssinarEnviarEvento).
  Response.ArquivoEnvio = ChangeLineBreak(ConverteXMLtoUTF8(xml), "");
  FpChave = R.chNFSe;
  ValidarAntesDeAssinar(Response, tmEnviarEvento, Response.ArquivoEnvio, "evento \"PRE" + R.ID + "\"");
}

void TVexaNFSeProviderPadraoNacional::AssinarEnviarEvento(TNFSeEnviarEventoResponse& Response) {
  TVexaNFSeProviderProprio::AssinarEnviarEvento(Response);
  if (Response.Erros().Count() > 0) return;
  SalvarXmlEvento(Response.InfEvento().pedRegEvento().ID + "-pedRegEvento", Response.ArquivoEnvio, Response.PathNome);
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoEnviarEvento(TNFSeEnviarEventoResponse& Response) {
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    Response.Data = json.GetAsISODateTime("dataHoraProcessamento");
    TEventoLido e;
    std::string xml;
    const TpedRegEvento& pedido = Response.InfEvento().pedRegEvento();
    if (!EventoDaResposta(json, Response, e, xml, pedido.chNFSe, pedido.tpEvento)) return;
    Response.SetXmlRetorno(xml);
    Response.SucessoCanc = e.tpEvento == teCancelamento;
    Response.DescSituacao = Response.SucessoCanc ? "Nota Cancelada" : "";
  });
}

// ---------------------------------------------------------------------------------------
// Event query

void TVexaNFSeProviderPadraoNacional::PrepararConsultarEvento(TNFSeConsultarEventoResponse& Response) {
  const std::string& K = Response.ChaveNFSe;
  if (!ConferirChaveNFSe(Response, K)) return;
  // One event by type and sequence is the national service's own query; every event of
  // the key, or those of one type, come from the distribution service's list of the key's
  // events. A sequence names one event of a type: without a type every event is asked.
  if (Response.tpEvento != teNenhum && Response.nSeqEvento != 0) {
    FpTipoConsultaEvento = 3;
    PrepararGet(Response, std::string(kPathNFSe) + K + std::string(kPathEventos) + "/" +
                              CodigoEvento(Response.tpEvento) + "/" + FormatFloat("000", Response.nSeqEvento));
    return;
  }
  FpTipoConsultaEvento = Response.tpEvento == teNenhum ? 1 : 2;
  if (!ConferirEnderecoDistribuicao(Response)) return;
  PrepararGet(Response, std::string(kPathDFeNFSe) + K + std::string(kPathDFeEventos));
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoConsultarEvento(TNFSeConsultarEventoResponse& Response) {
  // The type and sequence asked: reading the events overwrites the response's.
  const TtpEvento pedido = Response.tpEvento;
  const int sequencia = Response.nSeqEvento;
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    if (FpTipoConsultaEvento != 3) {
      // A list without the event asked is no success.
      if (LerLoteDFe(json, Response, true, FpTipoConsultaEvento == 2 ? pedido : teNenhum, Response.ChaveNFSe)
                  .Eventos == 0 &&
          Response.Erros().Count() == 0)
        AdicionarErro(Response, Cod211, Desc211);
      return;
    }
    Response.Data = json.GetAsISODateTime("dataHoraProcessamento");
    TEventoLido e;
    std::string xml;
    if (!EventoDaResposta(json, Response, e, xml, Response.ChaveNFSe, pedido, sequencia)) return;
    TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
    resumo.ChaveDFe = e.idNota;
    resumo.TipoDoc = TipoDocEvento(e.tpEvento);
    CopiarEvento(e, resumo);
  });
}

// ---------------------------------------------------------------------------------------
// Distribution

bool TVexaNFSeProviderPadraoNacional::ConferirEnderecoADN(TNFSeWebserviceResponse& Response, TMetodo AMetodo,
                                                           std::string_view AChave) {
  // An absent key falls back to the emission service, which has none of the national
  // data environment's paths.
  const std::string adn = GetWebServiceURL(AMetodo);
  if (!adn.empty() && adn != GetWebServiceURL(tmConsultarEvento)) return true;
  TFaltaCatalogo falta = FaltaChaveCatalogo(AChave, AmbienteComponente());
  falta.Descricao = MensagemChaveCatalogo(AChave, "PadraoNacional");
  RegistrarFalta(Response, falta);
  return false;
}

std::string TVexaNFSeProviderPadraoNacional::FusoDoEmissor(TDateTime ADataHora) {
  const TConfiguracoesNFSe& cfg = ConfiguracoesNFSeObrigatoria();
  return GetUTCMunicipio(cfg.WebServices().TimeZoneConf(), cfg.Geral().CodigoMunicipio(), cfg.WebServices().UF(),
                         ADataHora);
}

TDateTime TVexaNFSeProviderPadraoNacional::AgoraNoEmissor() {
  const TDateTime utc = LocalParaUTC((Relogio != nullptr ? *Relogio : platform::SystemClock()).Now());
  return UTCParaFuso(utc, FusoDoEmissor(utc));
}

bool TVexaNFSeProviderPadraoNacional::ConferirEnderecoDistribuicao(TNFSeWebserviceResponse& Response) {
  return ConferirEnderecoADN(Response, tmConsultarDFe, "ConsultarDFe");
}

void TVexaNFSeProviderPadraoNacional::PrepararConsultarDFe(TNFSeConsultarDFeResponse& Response) {
  const std::string& K = Response.ChaveNFSe;
  if (!K.empty() && !ConferirChaveNFSe(Response, K)) return;
  if (!ConferirEnderecoDistribuicao(Response)) return;
  PrepararGet(Response, K.empty() ? std::string(kPathDFe) + std::to_string(Response.NSU)
                                  : std::string(kPathDFeNFSe) + K + std::string(kPathDFeEventos));
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoConsultarDFe(TNFSeConsultarDFeResponse& Response) {
  // Without documents read the distribution goes on from the NSU asked, and it never goes
  // back before it.
  Response.ProximoNSU = Response.NSU;
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    const TLoteDFeLido lote = LerLoteDFe(json, Response, false, teNenhum, Response.ChaveNFSe,
                                         Response.ChaveNFSe.empty() ? Response.NSU : 0);
    Response.ProximoNSU = std::max(Response.NSU, lote.ProximoNSU);
  });
}

// ---------------------------------------------------------------------------------------
// Municipal parameters

void TVexaNFSeProviderPadraoNacional::PrepararConsultarParam(TNFSeConsultarParamResponse& Response) {
  // The parameters resource is the national data environment's, not the emission service's.
  if (!ConferirEnderecoADN(Response, tmConsultarParam, "ConsultarParam")) return;
  // The kinds that name a service ask for it by its national code: a code the address
  // cannot carry whole would ask about another service, or about none.
  const TParamMunic tipo = Response.tpParamMunic;
  if ((tipo == pmAliquota || tipo == pmHistoricoAliquota || tipo == pmRegimesEspeciais) &&
      !ConferirCodigoServico(Response, Response.CodigoServico))
    return;
  const std::string S = platform::PercentEncode(CodigoServicoAgrupado(Response.CodigoServico));
  // A competence not given is today's at the issuer.
  const TDateTime competencia = Response.Competencia != 0 ? Response.Competencia : DateOf(AgoraNoEmissor());
  const std::string D = FormatDateTime("mm-dd-yyyy", competencia);
  std::string cauda;
  switch (Response.tpParamMunic) {
    case pmAliquota: cauda = "/" + S + "/" + D + "/aliquota"; break;
    case pmHistoricoAliquota: cauda = "/" + S + "/historicoaliquotas"; break;
    case pmConvenio: cauda = "/convenio"; break;
    case pmRegimesEspeciais: cauda = "/" + S + "/" + D + "/regimes_especiais"; break;
    case pmRetencoes: cauda = "/" + D + "/retencoes"; break;
    case pmBeneficios:
      cauda = "/" + platform::PercentEncode(Response.NumeroBeneficio) + "/" + D + "/beneficio";
      break;
  }
  PrepararGet(Response, std::string(kPathParametros) + std::to_string(Response.CodigoMunicipio) + cauda);
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoConsultarParam(TNFSeConsultarParamResponse& Response) {
  Response.Parametros.clear();
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    Response.Data = DataParametros(json);
    std::vector<std::string>& l = Response.Parametros;
    l.push_back("Mensagem: " + json.GetAsString("mensagem"));

    if (TVexaJSONObject* aliquotas = json.GetAsJSONObject("aliquotas")) {
      ParaCadaObjeto(aliquotas, CodigoServicoAgrupado(Response.CodigoServico), [&](TVexaJSONObject& a) {
        l.push_back("Insidencia: " + a.GetAsString("Incidencia"));
        l.push_back("Alíquota: " + a.GetAsString("Aliq"));
        l.push_back("Data Inicial: " + TextoData(a, "DtIni"));
        l.push_back("Data Final: " + TextoData(a, "DtFim"));
      });
    }

    if (TVexaJSONObject* conv = json.GetAsJSONObject("parametrosConvenio")) {
      l.push_back("Aderente ao Ambiente Nacional: " + SimNao(conv->GetAsString("aderenteAmbienteNacional")));
      l.push_back("Aderente ao Emissor Nacional: " + SimNao(conv->GetAsString("aderenteEmissorNacional")));
      l.push_back("Aderente ao MAN: " + SimNao(conv->GetAsString("aderenteMAN")));
      l.push_back("orig Cad: " + conv->GetAsString("origCad"));
      // The member as documented, else as the service is also described to spell it.
      std::string creditos = conv->GetAsString("permiteAproveitametoDeCreditos");
      if (!conv->ValueExists("permiteAproveitametoDeCreditos"))
        creditos = conv->GetAsString("permiteAproveitamentoDeCreditos");
      l.push_back("Permite Aproveitameto de Créditos: " + creditos);
    }

    if (TVexaJSONObject* ret = json.GetAsJSONObject("retencoes")) {
      if (TVexaJSONObject* art = ret->GetAsJSONObject("artigoSexto")) {
        l.push_back("Habilitado: " + art->GetAsString("habilitado"));
        LerHistorico(*art, l);
      }
      ParaCadaObjeto(ret, "retencoesMunicipais", [&](TVexaJSONObject& r) {
        l.push_back("Descrição: " + r.GetAsString("descricao"));
        l.push_back("Data Inicial: " + TextoData(r, "dataInicioVigencia"));
        l.push_back("Data Final: " + TextoData(r, "dataFimVigencia"));
        ParaCadaObjeto(&r, "servicos", [&](TVexaJSONObject& s) {
          l.push_back("Código: " + s.GetAsString("codigoCompleto"));
          LerHistorico(s, l);
        });
        ParaCadaObjeto(&r, "respTrib", [&](TVexaJSONObject& t) {
          l.push_back("Tipo Inscrição: " + t.GetAsString("tpInsc"));
          l.push_back("Inscrição: " + t.GetAsString("insc"));
          LerHistorico(t, l);
        });
      });
    }
  });
}

// ---------------------------------------------------------------------------------------
// DANFSe

void TVexaNFSeProviderPadraoNacional::PrepararObterDANFSE(TNFSeObterDANFSEResponse& Response) {
  if (!ConferirChaveNFSe(Response, Response.ChaveNFSe)) return;
  if (!ConferirEnderecoADN(Response, tmObterDANFSE, "ObterDANFSE")) return;
  PrepararGet(Response, std::string(kPathDanfse) + Response.ChaveNFSe);
  Response.Metodo = tmObterDANFSE;
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoObterDANFSE(TNFSeObterDANFSEResponse& Response) {
  SalvarPDFRetornado(Response, Response.ChaveNFSe);
}

}  // namespace vexa
