// The national provider's operations besides emission: queries by DPS identifier and by
// access key, event registration and query, document distribution, municipal parameters
// and the DANFSe. Every one but the event registration is a GET whose request is its
// path; the event request is signed and posted by the payload step of the provider.
//
// Values that a caller puts into an address are checked (keys, identifiers) or
// percent-encoded; values put into the event document are escaped; file names made of
// answer values go through the safe file-name rule of the provider base.
#include <string_view>

#include <nlohmann/json.hpp>

#include "PadraoNacional.Provider.hpp"
#include "VexaHttpClient.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeX.hpp"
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

constexpr std::string_view kMembroEvento = "eventoXmlGZipB64";
constexpr std::string_view kDocumentosLocalizados = "DOCUMENTOS_LOCALIZADOS";

constexpr size_t kTamanhoChaveNFSe = 50;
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

// "Evento de <description>" of a numeric code.
std::string DescricaoEvento(std::string_view ACodigo) {
  return "Evento de " + tpEventoToDesc(TipoEventoDoCodigo(ACodigo));
}

// The service code's digits regrouped 2.2.2.3 ("010203456" -> "01.02.03.456"); fewer
// digits give shorter groups.
std::string CodigoServicoAgrupado(std::string_view ACodigo) {
  const std::string d = OnlyNumber(ACodigo);
  return Copy(d, 1, 2) + "." + Copy(d, 3, 2) + "." + Copy(d, 5, 2) + "." + Copy(d, 7, 3);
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

bool EhPDF(std::string_view ATexto) { return ATexto.substr(0, 5) == "%PDF-"; }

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
  e.nSeqEvento = LerInt(inf, "nSeqEvento");
  e.Data = LerData(inf, "dhProc", tcDatHor);
  // The Id is the key (50 digits), the event code (6) and the sequence (3).
  const std::string codigo = Copy(e.idEvento, 51, 6);
  e.tpEvento = codigo.size() == 6 ? TipoEventoDoCodigo(codigo) : teNenhum;
  e.idNota = LerStr(Filho(Filho(inf, "pedRegEvento"), "infPedReg"), "chNFSe");
  // Saved as received: the service's signature stays verifiable.
  SalvarXmlEvento(e.idEvento + "-procEveNFSe", AXml, e.PathNome);
  return e;
}

void TVexaNFSeProviderPadraoNacional::AplicarEvento(const TEventoLido& AEvento, TNFSeWebserviceResponse& Response) {
  Response.idEvento = AEvento.idEvento;
  Response.nSeqEvento = AEvento.nSeqEvento;
  Response.Data = AEvento.Data;
  Response.tpEvento = AEvento.tpEvento;
  Response.idNota = AEvento.idNota;
  Response.PathNome = AEvento.PathNome;
}

TNotaFiscal& TVexaNFSeProviderPadraoNacional::ReceberNFSe(const TVexaXmlNode& ARaiz, bool APorPrestador) {
  const TVexaXmlNode* infDPS = Filho(Filho(Filho(&ARaiz, "infNFSe"), "DPS"), "infDPS");
  const std::string nDPS = LerStr(infDPS, "nDPS");
  TNotasFiscais& notas = dynamic_cast<TVexaNFSeX&>(*Owner()).NotasFiscais();
  TNotaFiscal* nota = nullptr;
  if (APorPrestador) {
    const TVexaXmlNode* prest = Filho(infDPS, "prest");
    std::string CnpjCpf = LerStr(prest, "CNPJ");
    if (CnpjCpf.empty()) CnpjCpf = LerStr(prest, "CPF");
    nota = notas.FindByCnpjCpfSerieRps(CnpjCpf, LerStr(infDPS, "serie"), nDPS);
  } else if (!nDPS.empty()) {
    nota = notas.FindByRps(nDPS);
  }
  TNotaFiscal& lida = CarregarXmlNfse(nota, DocumentoRecebido(ARaiz));
  SalvarXmlNfse(lida);
  return lida;
}

void TVexaNFSeProviderPadraoNacional::SalvarPDFRetornado(TNFSeWebserviceResponse& Response, const std::string& AChave) {
  if (Response.ArquivoRetorno.empty()) {
    AdicionarErro(Response, Cod201, Desc201);
  } else if (EhPDF(Response.ArquivoRetorno)) {
    Response.PathNome = SalvarPDFNfse(AChave, Response.ArquivoRetorno);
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
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    Response.Data = json.GetAsISODateTime("dataHoraProcessamento");
    TVexaXmlDocument doc;
    if (const TVexaXmlNode* raiz = NFSeDaResposta(json, Response, doc)) ReceberNFSe(*raiz, false);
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

  TConfiguracoesNFSe& cfg = ConfiguracoesNFSeObrigatoria();
  // The author by the digits of the configured document: 14 a CNPJ, else a CPF.
  const std::string autor = OnlyNumber(cfg.Geral().Emitente().CNPJ);
  const std::string tagAutor = autor.size() > 11 ? "CNPJAutor" : "CPFAutor";

  const std::string codigo = CodigoEvento(R.tpEvento);
  const std::string sequencia = FormatFloat("000", R.nPedRegEvento);
  R.ID = R.chNFSe + codigo + sequencia;

  auto Elemento = [](std::string_view Nome, std::string_view Valor) {
    return "<" + std::string(Nome) + ">" + EscaparTextoXml(Valor) + "</" + std::string(Nome) + ">";
  };
  const std::string motivo = Elemento("cMotivo", std::to_string(R.cMotivo)) + Elemento("xMotivo", R.xMotivo);
  std::string campos;
  switch (R.tpEvento) {
    case teCancelamento:
    case teAnaliseParaCancelamento: campos = motivo; break;
    case teCancelamentoSubstituicao:
      // The substitution's reason codes have two digits ("01" … "05", "99").
      campos = Elemento("cMotivo", FormatFloat("00", R.cMotivo)) + Elemento("xMotivo", R.xMotivo) +
               Elemento("chSubstituta", R.chSubstituta);
      break;
    case teRejeicaoPrestador:
    case teRejeicaoTomador:
    case teRejeicaoIntermediario: campos = "<infRej>" + motivo + "</infRej>"; break;
    default: break;
  }

  const std::string dhEvento = DateTimeTodh(R.dhEvento) + GetUTC(cfg.WebServices().UF(), R.dhEvento);
  const std::string evento = "e" + codigo;
  const std::string xml =
      "<pedRegEvento xmlns=\"" + EscaparTextoXml(ConfigMsgDados().EnviarEvento().xmlns) + "\" versao=\"" +
      EscaparTextoXml(ConfigWebServices().VersaoAtrib) + "\"><infPedReg Id=\"PRE" + R.ID + "\">" +
      Elemento("tpAmb", std::to_string(R.tpAmb)) + Elemento("verAplic", R.verAplic) + Elemento("dhEvento", dhEvento) +
      Elemento(tagAutor, autor) + Elemento("chNFSe", R.chNFSe) + Elemento("nPedRegEvento", sequencia) + "<" + evento +
      ">" + Elemento("xDesc", tpEventoToDesc(R.tpEvento)) + campos + "</" + evento + "></infPedReg></pedRegEvento>";

  // Saved once signed, as it goes out (AssinarEnviarEvento).
  Response.ArquivoEnvio = ChangeLineBreak(ConverteXMLtoUTF8(xml), "");
  FpChave = R.chNFSe;
}

void TVexaNFSeProviderPadraoNacional::AssinarEnviarEvento(TNFSeEnviarEventoResponse& Response) {
  TVexaNFSeProviderProprio::AssinarEnviarEvento(Response);
  if (Response.Erros().Count() > 0) return;
  SalvarXmlEvento(Response.InfEvento().pedRegEvento().ID + "-pedRegEvento", Response.ArquivoEnvio, Response.PathNome);
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoEnviarEvento(TNFSeEnviarEventoResponse& Response) {
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    Response.Data = json.GetAsISODateTime("dataHoraProcessamento");
    const std::string b64 = json.GetAsString(kMembroEvento);
    // An answer with neither the service's errors nor the event is no success.
    if (b64.empty()) {
      if (Response.Erros().Count() == 0) AdicionarErro(Response, Cod211, Desc211);
      return;
    }
    const std::string xml = DescompactarBase64(b64);
    if (xml.empty()) {
      AdicionarErro(Response, Cod211, Desc211);
      return;
    }
    const TEventoLido e = LerEvento(xml);
    AplicarEvento(e, Response);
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
  const std::string C = CodigoEvento(Response.tpEvento);
  std::string path = std::string(kPathNFSe) + K + std::string(kPathEventos);
  // A sequence names one event of a type: without a type every event is asked.
  if (Response.tpEvento == teNenhum) {
    FpTipoConsultaEvento = 1;
  } else if (Response.nSeqEvento != 0) {
    FpTipoConsultaEvento = 3;
    path += "/" + C + "/" + FormatFloat("000", Response.nSeqEvento);
  } else {
    FpTipoConsultaEvento = 2;
    path += "/" + C;
  }
  PrepararGet(Response, path);
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoConsultarEvento(TNFSeConsultarEventoResponse& Response) {
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    Response.Data = json.GetAsISODateTime("dataHoraProcessamento");
    bool parar = false;
    ParaCadaObjeto(&json, "eventos", [&](TVexaJSONObject& item) {
      if (parar) return;
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      try {
        resumo.ChaveDFe = item.GetAsString("chaveAcesso");
        resumo.TipoDoc = DescricaoEvento(item.GetAsString("tipoEvento"));
        // One event by type and sequence comes encoded twice.
        std::string b64 = item.GetAsString("arquivoXml");
        if (FpTipoConsultaEvento == 3) b64 = DecodeBase64(b64);
        const std::string xml = DescompactarBase64(b64);
        if (xml.empty()) {
          AdicionarErro(Response, Cod203, Desc203);
          parar = true;
          return;
        }
        AplicarEvento(LerEvento(xml), Response);
      } catch (const std::exception& E) {
        AdicionarErroLeitura(Response, E);
      }
    });
  });
}

// ---------------------------------------------------------------------------------------
// Distribution

void TVexaNFSeProviderPadraoNacional::PrepararConsultarDFe(TNFSeConsultarDFeResponse& Response) {
  if (Response.ChaveNFSe.empty()) {
    PrepararGet(Response, std::string(kPathDFe) + std::to_string(Response.NSU));
  } else if (ConferirChaveNFSe(Response, Response.ChaveNFSe)) {
    PrepararGet(Response, std::string(kPathDFeNFSe) + Response.ChaveNFSe + std::string(kPathDFeEventos));
  }
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoConsultarDFe(TNFSeConsultarDFeResponse& Response) {
  TratarRetornoJson(Response, [&](TVexaJSONObject& json) {
    Response.Data = json.GetAsISODateTime("DataHoraProcessamento");
    Response.Situacao = json.GetAsString("StatusProcessamento");
    if (Response.Situacao != kDocumentosLocalizados) return;
    bool parar = false;
    ParaCadaObjeto(&json, "LoteDFe", [&](TVexaJSONObject& item) {
      if (parar) return;
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      try {
        resumo.NSU = item.GetAsInteger("NSU");
        resumo.ChaveDFe = item.GetAsString("ChaveAcesso");
        resumo.TipoDoc = item.GetAsString("TipoDocumento");
        resumo.TipoEvento = item.GetAsString("TipoEvento");
        const std::string xml = DescompactarBase64(item.GetAsString("ArquivoXml"));
        if (xml.empty()) {
          AdicionarErro(Response, Cod203, Desc203);
          parar = true;
          return;
        }
        if (resumo.TipoDoc == "NFSE") {
          TVexaXmlDocument doc;
          ReceberNFSe(RaizDe(doc, xml), true);
          return;
        }
        const TEventoLido e = LerEvento(xml);
        AplicarEvento(e, Response);
        resumo.nSeqEvento = e.nSeqEvento;
        resumo.Data = e.Data;
        resumo.idEvento = e.idEvento;
        resumo.tpEvento = e.tpEvento;
        resumo.idNota = e.idNota;
      } catch (const std::exception& E) {
        AdicionarErroLeitura(Response, E);
      }
    });
  });
}

// ---------------------------------------------------------------------------------------
// Municipal parameters

void TVexaNFSeProviderPadraoNacional::PrepararConsultarParam(TNFSeConsultarParamResponse& Response) {
  const std::string S = platform::PercentEncode(CodigoServicoAgrupado(Response.CodigoServico));
  const std::string D = FormatDateTime("mm-dd-yyyy", Response.Competencia);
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
  PrepararGet(Response, std::string(kPathDanfse) + Response.ChaveNFSe);
  Response.Metodo = tmObterDANFSE;
}

void TVexaNFSeProviderPadraoNacional::TratarRetornoObterDANFSE(TNFSeObterDANFSEResponse& Response) {
  SalvarPDFRetornado(Response, Response.ChaveNFSe);
}

}  // namespace vexa
