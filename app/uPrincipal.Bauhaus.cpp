// Direct JSON client of the Bauhaus service: the note document, the send with its
// answer, the query of the issued note and their write-back.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "QuorvaneSql.hpp"
#include "QuorvaneTextoBanco.hpp"
#include "VexaHttpClient.hpp"
#include "VexaNFSeXIndiceNotas.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "uNotaServico.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

using namespace vexa::platform;
using vexa::TVexaJSONObject;

namespace {

// The service's date ("2026-12-14T19:33:47" or "2026-12-14"); 0 when it is none.
TDateTime DataDoServico(const std::string& ATexto) {
  try {
    return vexa::Iso8601ToDateTime(vexa::Trim(ATexto));
  } catch (const std::exception&) {
    return 0;
  }
}

// A date of the service as the log shows dates (dd/mm/yyyy); text that is no date as it is.
std::string DataParaTela(const std::string& ATexto) {
  const TDateTime d = DataDoServico(ATexto);
  return d > 0 ? vexa::FormatDateTimeBr(d, "dd/mm/yyyy") : ATexto;
}

constexpr const char* kAcceptEnvio = "application/json, text/plain; q=0.9, text/html;q=0.8,";
constexpr const char* kCaminhoGerar = "/ws/services/gerar";
constexpr const char* kCaminhoConsultar = "/ws/services/consultar?NumeroNfse=";
constexpr const char* kCaminhoConsultarRps = "/ws/services/consultar?NumeroRps=";

// ---- The note document, one entry per line

class TDocumentoJson {
public:
  explicit TDocumentoJson(std::vector<std::string>& ALinhas) : FLinhas(ALinhas) {}

  void Abrir(const std::string& ANome = "", char AAbre = '{') {
    Entrada(Nome(ANome) + AAbre);
    FFilhos.push_back(0);
  }
  void Fechar(char AFecha = '}') {
    FFilhos.pop_back();
    FLinhas.push_back(Recuo() + AFecha);
  }
  // The text as a JSON number (already checked).
  void Numero(const std::string& ANome, const std::string& ANumero) { Entrada(Nome(ANome) + ANumero); }
  // The text as a JSON string, escaped by the JSON library.
  void Texto(const std::string& ANome, const std::string& ATexto) {
    Entrada(Nome(ANome) + vexa::VexaJSONToText(vexa::TVexaJSONNode(ATexto)));
  }

private:
  std::string Recuo() const { return std::string(2 * FFilhos.size(), ' '); }
  static std::string Nome(const std::string& n) {
    return n.empty() ? std::string() : vexa::VexaJSONToText(vexa::TVexaJSONNode(n)) + ": ";
  }
  void Entrada(const std::string& AConteudo) {
    if (!FFilhos.empty() && FFilhos.back()++ > 0) FLinhas.back() += ",";
    FLinhas.push_back(Recuo() + AConteudo);
  }

  std::vector<std::string>& FLinhas;
  std::vector<int> FFilhos;
};

// A text that goes into the document as a JSON number: an optional minus, digits and
// an optional fraction. Leading zeros of the whole part are dropped (0601 is 601). Any
// other text is refused naming the column it came from (AColuna, by its table) and what
// the run is doing (AContexto).
std::string NumeroJson(const std::string& AColuna, const std::string& AContexto, const std::string& AValor) {
  const std::string t = vexa::Trim(AValor);
  size_t i = 0;
  std::string sinal;
  if (i < t.size() && t[i] == '-') {
    sinal = "-";
    ++i;
  }
  const size_t iniInteiro = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  std::string inteiro = t.substr(iniInteiro, i - iniInteiro);
  std::string fracao;
  if (i < t.size() && t[i] == '.') {
    const size_t iniFracao = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    fracao = t.substr(iniFracao, i - iniFracao);
    if (fracao.empty()) i = std::string::npos;
  }
  if (inteiro.empty() || i != t.size()) throw vexa::Exception(MsgValorDaColuna(AColuna, AContexto, t, "um número"));
  const size_t nz = inteiro.find_first_not_of('0');
  inteiro = nz == std::string::npos ? "0" : inteiro.substr(nz);
  return sinal + inteiro + (fracao.empty() ? "" : "." + fracao);
}

// An amount with two decimals, '.' as decimal mark and no grouping: 1234.5 -> 1234.50.
std::string ValorJson(double AValor) {
  return StrTran(StrTran(TfrmPrincipal::FormatCurrOkj(AValor), ".", ""), ",", ".");
}

// The date of a date column; 0 for a note without it (NULL, blank, day 0). A text that
// is no date raises.
vexa::TDateTime DataDaColuna(const TVexaDbValue& AValor) {
  vexa::TDateTime d = 0;
  if (AValor.kind() == TVexaDbValue::Kind::Float || AValor.kind() == TVexaDbValue::Kind::Integer) {
    d = AValor.AsFloat();
  } else if (!AValor.IsNull()) {
    const std::string t = vexa::Trim(AValor.AsString());
    if (t.empty())
      d = 0;
    else if (t.find('/') != std::string::npos)
      d = vexa::StringToDateTime(t, "DD/MM/YYYY");
    else
      d = vexa::StringToDateTime(t.substr(0, 10), "YYYY-MM-DD");
  }
  return std::trunc(d) == 0 ? 0 : d;
}

// Whether the note has no RPS date of its own (a text that is no date is the note's).
bool SemDataRps(const TVexaDbValue& AValor) {
  try {
    return DataDaColuna(AValor) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Compact JSON text of a document, numbers kept as written (1234.50 stays 1234.50)

class TCompactador : public nlohmann::json_sax<vexa::TVexaJSONNode> {
public:
  std::string Saida;

  bool null() override { return Valor("null"); }
  bool boolean(bool v) override { return Valor(v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override { return Valor(std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Valor(std::to_string(v)); }
  bool number_float(number_float_t, const string_t& s) override { return Valor(s); }
  bool string(string_t& v) override { return Valor(vexa::VexaJSONToText(vexa::TVexaJSONNode(v))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Abre('{'); }
  bool key(string_t& v) override {
    Separador();
    Saida += vexa::VexaJSONToText(vexa::TVexaJSONNode(v)) + ":";
    FChave = true;
    return true;
  }
  bool end_object() override { return Fecha('}'); }
  bool start_array(std::size_t) override { return Abre('['); }
  bool end_array() override { return Fecha(']'); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    throw vexa::EJsonParserError(std::string("Documento JSON da nota inválido: ") + e.what());
  }

private:
  void Separador() {
    if (FChave) {
      FChave = false;
      return;
    }
    if (!FPrimeiro.empty()) {
      if (!FPrimeiro.back()) Saida += ',';
      FPrimeiro.back() = false;
    }
  }
  bool Valor(const std::string& s) {
    Separador();
    Saida += s;
    return true;
  }
  bool Abre(char c) {
    Separador();
    Saida += c;
    FPrimeiro.push_back(true);
    return true;
  }
  bool Fecha(char c) {
    FPrimeiro.pop_back();
    Saida += c;
    return true;
  }
  std::vector<bool> FPrimeiro;
  bool FChave = false;
};

// The document's text parsed by the JSON library (an object is required) and written
// back compact.
std::string CorpoJson(const std::string& ADocumento) {
  TCompactador c;
  nlohmann::json_sax<vexa::TVexaJSONNode>* sax = &c;
  vexa::TVexaJSONNode::sax_parse(ADocumento, sax);
  if (c.Saida.empty() || c.Saida.front() != '{') throw vexa::EInvalidCast("O documento JSON da nota não é um objeto");
  return c.Saida;
}

std::string Juntar(const std::vector<std::string>& ALinhas, const char* AQuebra) {
  std::string s;
  for (const auto& l : ALinhas) s += l + AQuebra;
  return s;
}

// A value of the answer as text: scalars as text, objects and arrays as compact JSON.
std::string TextoJson(vexa::TVexaJSONValueRef v) {
  if (v == nullptr || v->is_null()) return {};
  if (v->is_object() || v->is_array()) return vexa::VexaJSONToText(*v);
  return vexa::TVexaJSONValueAs::AsString(v);
}

std::string TextoMembro(const TVexaJSONObject* obj, std::string_view nome) {
  return obj ? TextoJson(obj->GetAsValue(nome)) : std::string();
}

// The member object, or nullptr when absent or of another kind.
TVexaJSONObject* Objeto(TVexaJSONObject* obj, std::string_view nome) {
  return obj && obj->IsJSONObject(nome) ? obj->GetAsJSONObject(nome) : nullptr;
}

bool SoDigitos(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The statement's parameters, with the professional's code last for a professional's note.
TVexaDbParams ComProfissional(TVexaDbParams AParams, int ACodProfissional) {
  if (ACodProfissional >= 1) AParams.push_back(TVexaDbValue::Integer(ACodProfissional));
  return AParams;
}

// A whole number as bound parameter; longer digit texts go as text.
TVexaDbValue NumeroParametro(const std::string& ADigitos) {
  const std::string t = ADigitos.size() > 1 ? ADigitos.substr(std::min(ADigitos.find_first_not_of('0'), ADigitos.size() - 1))
                                            : ADigitos;
  if (t.size() <= 18) return TVexaDbValue::Integer(vexa::StrToInt64Def(t, 0));
  return TVexaDbValue::Text(t);
}

// What the service's NFS-e (its DadosNfse) states: its number, validation code, RPS, taker
// and services amount, each only where the answer states it.
quorvane::TNFSeLida NFSeDoServico(TVexaJSONObject* ANFSe, const std::string& ANumero) {
  quorvane::TNFSeLida r;
  r.Numero = ANumero;
  r.Codigo = vexa::Trim(TextoMembro(ANFSe, "CodigoValidacao"));
  TVexaJSONObject* rps = Objeto(ANFSe, "Rps");
  r.NumeroRps = vexa::Trim(TextoMembro(rps, "Numero"));
  r.SerieRps = vexa::Trim(TextoMembro(rps, "Serie"));
  if (TVexaJSONObject* tomador = Objeto(ANFSe, "Tomador"))
    r.Tomador = vexa::OnlyNumber(TextoMembro(tomador, "NrDocumento"));
  if (TVexaJSONObject* valores = Objeto(ANFSe, "Valores"); valores && valores->ValueExists("ValorServicos")) {
    double v = 0;
    try {
      if (vexa::TentarStringToFloat(vexa::Trim(TextoMembro(valores, "ValorServicos")), v))
        r.ValorServicos = vexa::ValorEscrito(v);
    } catch (const std::exception&) {
      // An amount no document writes is not stated.
    }
  }
  if (const TDateTime d = DataDoServico(TextoMembro(rps, "DataEmissao")); d > 0) r.DataRps = std::floor(d);
  return r;
}

// The service's "not found" for what a query named: its error object with status 404.
bool NaoEncontrada(const TRESTResponse& AResposta, const TVexaJSONObject* AJson) {
  return AResposta.StatusCode == 404 && AJson && AJson->IsJSONObject("Message");
}

// A host name with an optional port: letters, digits, '.' and '-'.
bool HostValido(const std::string& h) {
  const size_t c = h.rfind(':');
  const std::string nome = c == std::string::npos ? h : h.substr(0, c);
  if (c != std::string::npos && !SoDigitos(h.substr(c + 1))) return false;
  if (nome.empty() || nome.front() == '.' || nome.front() == '-') return false;
  for (char ch : nome)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' || ch == '-'))
      return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text helpers

std::string TfrmPrincipal::FormatCurrOkj(double nValor) {
  return vexa::FormatFloat("###,###,##0.00;-###,###,##0.00", nValor);
}

std::string TfrmPrincipal::StrZero(double Num, int Zeros, int Deci) {
  const std::string mascara = Deci > 0 ? "0." + std::string(static_cast<size_t>(Deci), '0') : "0";
  std::string s = vexa::Trim(vexa::FloatToString(Num, '.', mascara));
  if (static_cast<int>(s.size()) < Zeros) s.insert(0, static_cast<size_t>(Zeros) - s.size(), '0');
  return s;
}

std::string TfrmPrincipal::RespostaJsonBAUHAUS(const char* APrefixo) {
  if (RESTResponse1.StatusCode == 0 && RESTResponse1.Content.empty()) return {};
  std::string linha =
      APrefixo + vexa::ResumoResposta(RESTResponse1.StatusCode, RESTResponse1.ContentType, RESTResponse1.Content.size());
  // The answer as it came, for whoever looks into it; never on the screen.
  const std::string arquivo = std::string(kPastaLog) + "/RPS/RPS" + StrZero(vNotaServico, 6, 0) + "-resposta.txt";
  try {
    vexa::WriteToFile(FPastaPrograma + arquivo, MascararSegredos(RESTResponse1.Content), true);
    linha += " (guardada em " + arquivo + ")";
  } catch (const std::exception&) {
    // The line still says what came back.
  }
  return linha;
}

void TfrmPrincipal::AdicionarTexto(const std::string& AText) { FJanela.AppendLog(MascararSegredos(AText)); }

std::string TfrmPrincipal::EnderecoBauhaus(const TQuorvaneConfig& AConfig) const {
  std::string host;
  if (vAmbienteNFSE == 2) {
    host = AConfig.BauhausHostHomologacao;
  } else {
    host = StrTran(AConfig.BauhausHostProducao, "{cidade}", vPrestadorCidade);
    host = StrTran(host, "{uf}", vPrestadorUF);
  }
  host = vexa::Trim(host);
  // The city and state come from the database: anything but a plain host name (a
  // blank, an accent, a '/' or '@') could send the access key elsewhere.
  if (!HostValido(host)) throw vexa::Exception("Endereço do serviço de NFS-e inválido: \"" + host + "\"");
  return "https://" + host;
}

// ---------------------------------------------------------------------------
// The note document

void TfrmPrincipal::pNotaBAUHAUS() {
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  if (!DadosNota) DadosNota = std::make_unique<std::vector<std::string>>();
  TOpcoesSqlNota o;
  o.Profissional = vCodProfissional >= 1;
  o.TipoPessoa = true;
  Sql = ComandoSqlNota(o, DataBase->Dialect());
  const TVexaDbResult qry = DataBase->Query(
      Sql, ComProfissional({TVexaDbValue::Integer(vCodFilial), TVexaDbValue::Integer(vNotaServico)}, vCodProfissional));
  if (qry.Empty()) return;
  // Every amount goes as the note holds it, the net value too.
  const std::string documentoTomador = ConferirNota(*this, qry, 0, true, {}, true);

  auto col = [&](const char* c) -> const TVexaDbValue& { return qry.Field(0, c); };
  auto txt = [&](const char* c) { return TextoDaColuna(qry, 0, c); };
  auto valor = [&](const char* c) { return ValorJson(ValorDaColuna(col(c))); };
  const std::string contexto = ContextoDaNota();
  auto numero = [&](const char* c) { return NumeroJson(ColunaQualificada(Sql, c), contexto, txt(c)); };
  // The branch's fields, named by their columns.
  const std::string filial = ComandoSql(TComandoSql::LerFilial, DataBase->Dialect());
  auto daFilial = [&](const char* c, const std::string& v) {
    return NumeroJson(ColunaQualificada(filial, c), contexto, v);
  };
  // A whole number of the note, read as every name reads it: a fraction is never cut.
  auto inteiro = [&](const char* c) {
    const TVexaDbValue& v = col(c);
    return v.IsNull() || vexa::Trim(v.AsString()).empty() ? numero(c) : vexa::IntToStr(v.AsInteger());
  };
  // The RPS number: a note without one (NULL, or a blank text) goes with its code, as with
  // every other name.
  const std::string numeroRps = col("NumeroRPS").IsNull() || vexa::Trim(txt("NumeroRPS")).empty()
                                    ? vexa::IntToStr(vNotaServico)
                                    : inteiro("NumeroRPS");

  if (Empty(vInscricaoMunicipal)) vInscricaoMunicipal = "0";
  const bool retido = col("ISSRetido").AsInteger() == 1;
  std::string municipioTomador = vexa::Trim(txt("CodigoMunicipioTomador"));
  if (municipioTomador.empty()) municipioTomador = "0";

  std::vector<std::string> linhas;
  TDocumentoJson d(linhas);
  d.Abrir();
  d.Abrir("DadosNota");
  d.Numero("MunicipioPrestacao", numero("MunicipioPrestacaoServico"));
  d.Numero("NaturezaOperacao", "1");
  d.Abrir("Atividade");
  d.Numero("Codigo", daFilial("NFSE_LISTA_SERVICO_NFSE", vNFSE_LISTA_SERVICO_NFSE));
  d.Texto("CodigoCnae", vNFSE_CODIGO_CNAE);
  d.Fechar();
  d.Abrir("Prestador");
  d.Numero("InscricaoMunicipal", daFilial("INSC_MUNICIPAL", vInscricaoMunicipal));
  d.Fechar();
  d.Texto("IssRetido", retido ? "S" : "N");
  d.Texto("Observacoes", "");
  d.Abrir("Tomador");
  d.Texto("TipoPessoa", documentoTomador.size() == 11 ? "F" : documentoTomador.size() == 14 ? "J" : txt("TIPO"));
  d.Texto("NrDocumento", documentoTomador);
  d.Texto("RazaoSocial", txt("RazaoSocialTomador"));
  d.Abrir("Endereco");
  d.Texto("Logradouro", vexa::Trim(txt("EnderecoTomador")));
  d.Texto("Numero", vexa::Trim(txt("NumeroTomador")));
  d.Texto("Complemento", vexa::Trim(txt("ComplementoTomador")));
  d.Texto("Bairro", vexa::Trim(txt("BairroTomador")));
  d.Numero("Municipio", NumeroJson(ColunaQualificada(Sql, "CodigoMunicipioTomador"), contexto, municipioTomador));
  d.Texto("Cep", vexa::Trim(txt("CepTomador")));
  d.Fechar();
  d.Abrir("Contato");
  d.Texto("Telefone", txt("TelefoneTomador"));
  d.Texto("Email", txt("EmailTomador"));
  d.Fechar();
  d.Fechar();
  d.Abrir("Rps");
  d.Numero("Numero", numeroRps);
  d.Numero("Serie", numero("SerieRPS"));
  d.Numero("Tipo", "1");
  // A note without its RPS date goes dated, as every other provider name dates its RPS,
  // with the run's date in the issuer's zone.
  const TDateTime dataRps = DataDaColuna(col("DataEmissaoRPS"));
  FDataEnvioBauhaus = dataRps > 0 ? 0 : Agora();
  d.Texto("DataEmissao", vexa::FormatDateTime("yyyy-mm-dd", dataRps > 0 ? dataRps : FDataEnvioBauhaus));
  d.Fechar();
  d.Abrir("Servicos", '[');
  d.Abrir();
  d.Texto("Unidade", "UN");
  d.Numero("Quantidade", "1");
  d.Texto("Descricao", vexa::Trim(DiscriminacaoDaNota(*this, qry)));
  d.Numero("ValorUnitario", valor("ValorServicos"));
  d.Fechar();
  d.Fechar(']');
  d.Abrir("Valores");
  d.Numero("ValorServicos", valor("ValorServicos"));
  d.Numero("ValorDeducoes", valor("ValorDeducoes"));
  for (const char* zero : {"ValorOutrasDeducoes", "ValorPis", "ValorCofins", "ValorInss", "ValorIr", "ValorCsll"})
    d.Numero(zero, "0");
  d.Numero("OutrasRetencoes", valor("OutrasRetencoes"));
  d.Numero("DescontoIncondicionado", "0");
  d.Numero("DescontoCondicionado", "0");
  d.Numero("Aliquota", valor("AliquotaServicos"));
  d.Numero("ValorIss", valor(retido ? "ValorISSRetido" : "ValorISS"));
  d.Numero("BaseCalculo", valor("BaseCalculo"));
  d.Numero("ValorLiquidoNota", valor("ValorLiquidoNFSe"));
  d.Numero("ValorTotalTributos", "0");
  d.Numero("ValorCredito", "0");
  d.Numero("ValorTotalNota", valor("ValorServicos"));
  d.Fechar();
  d.Fechar();
  d.Fechar();
  *DadosNota = std::move(linhas);
  // What the document states, as it writes it: the send's record, when it goes out.
  TRegistroEnvio montada;
  montada.NumeroRps = numeroRps;
  montada.SerieRps = numero("SerieRPS");
  montada.Tomador = vexa::OnlyNumber(documentoTomador);
  try {
    montada.ValorServicos = vexa::ValorEscrito(ValorDaColuna(col("ValorServicos")));
  } catch (const std::exception&) {
    // An amount no document can write: nothing is known of it.
  }
  FNotaMontada = montada;

  // The request copy, replaced on every send.
  const std::string pasta = FPastaPrograma + kPastaLog + "/RPS/";
  CriarPasta(pasta);
  const std::string arquivo = pasta + "RPS" + StrZero(vNotaServico, 6, 0) + ".json";
  std::filesystem::remove(arquivo);
  vexa::WriteToFile(arquivo, vexa::NativeStringToAnsi(Juntar(*DadosNota, "\r\n")));
}

// ---------------------------------------------------------------------------
// The calls

void TfrmPrincipal::PrepararRESTBauhaus(const std::string& APath, const std::string& AMethod,
                                        const std::string& AAccept, const std::string& AContentType) {
  const TQuorvaneConfig config = TQuorvaneConfig::Carregar(FPastaPrograma + kArquivoConfig);
  RESTClient1.ResetToDefaults();
  RESTRequest1.ResetToDefaults();
  RESTResponse1.Clear();
  RESTClient1.HandleRedirects = true;
  RESTClient1.ArquivoCA = config.CaminhoArquivoCA(FPastaPrograma);
  RESTClient1.BaseURL = EnderecoBauhaus(config) + APath;
  RESTClient1.Accept = AAccept;
  RESTClient1.ContentType = AContentType;
  RESTRequest1.Method = AMethod;
  RESTRequest1.AddHeader("Authorization", vNFSE_CHAVE_ACESSO);
}

void TfrmPrincipal::MostrarMensagensBauhaus() {
  vexa::TVexaJSONValueRef m = JsonObj->GetAsValue("Message");
  if (m && !m->is_object()) {
    AdicionarTexto(TextoJson(m));
    return;
  }
  TVexaJSONObject* msg = Objeto(JsonObj.get(), "Message");
  AdicionarTexto(TextoMembro(msg, "Message"));
  for (const char* nome : {"Detail", "MessageDev", "DetailDev"})
    if (msg->ValueExists(nome)) AdicionarTexto(TextoMembro(msg, nome));
  vexa::TVexaJSONValueRef erros = msg->GetAsValue("DetailError");
  if (erros && erros->is_array() && !erros->empty()) AdicionarTexto(TextoJson(&(*erros)[0]));
  else if (erros && !erros->is_array()) AdicionarTexto(TextoJson(erros));
}

void TfrmPrincipal::pEnviaNotaBAUHAUS() {
  // A note sent before whose answer was not wholly recorded is asked for; it is never
  // posted again while the service may hold it.
  std::string assinatura, rps, tipo, serie;
  const bool marcada = checaSituacaoRps(assinatura, rps, tipo, serie);
  // The RPS number is the lot the note goes (or went) as: the number, whatever the text of
  // its column ("1001.00" is 1001).
  vNumeroLote = FRegistroEnvio.Existe ? vexa::StrToInt64Def(FRegistroEnvio.NumeroRps, FNumeroRpsNota) : FNumeroRpsNota;
  FDataEmissaoBauhaus = 0;
  FDataEnvioBauhaus = 0;
  if (!marcada && !FRegistroEnvio.Existe && NotaJaEmitida(assinatura)) {
    // Nothing to send, as the banner says: an earlier run issued it.
    FJanela.SetBanner(kBannerNenhumRps);
    InformarNotaJaEmitida();
    return;
  }
  if (FNotaExiste && !Empty(FNumeroNFSeNota) && (Empty(assinatura) || marcada || FRegistroEnvio.Existe)) {
    // Its NFS-e is known, the record of it is not whole (no validation code, the note back
    // at "sent", or the record of a send still open): asked for by its number, never
    // posted again.
    if (FRegistroEnvio.Existe) FDeclarado = FRegistroEnvio;
    CompletarNotaBAUHAUS();
    return;
  }
  // Asked for as it was sent (the record of the send), whatever the note says now.
  if (FNotaExiste && Empty(assinatura) && (marcada || FRegistroEnvio.Existe) &&
      !ConferirEnvioBAUHAUS(IdentificacaoEnviada(IdentificacaoDaNota()).Numero))
    return;

  DadosNota = std::make_unique<std::vector<std::string>>();
  // A note that no invoice may carry stops here: nothing was sent.
  FEstadoEnvio = TEstadoEnvio::Preparando;
  pNotaBAUHAUS();
  FEstadoEnvio = TEstadoEnvio::Nenhum;
  if (DadosNota->empty()) {
    DadosNota.reset();
    FJanela.SetBanner(kBannerNenhumRps);
    return;
  }
  PrepararRESTBauhaus(kCaminhoGerar, "POST", kAcceptEnvio, "application/json");
  RESTRequest1.Body = CorpoJson(Juntar(*DadosNota, "\n"));
  // The note is marked as sent (the RPS number the document carries as its lot), and the
  // banner says it is being sent, when the request goes out.
  TRegistroEnvio envio = FNotaMontada.value_or(TRegistroEnvio());
  vNumeroLote = vexa::StrToInt64Def(envio.NumeroRps, 0);
  envio.NumeroLote = envio.NumeroRps;
  ArmarMarcaEnvio(envio);
  RESTRequest1.AntesDeEnviar = [this] { AntesDeEnviar(); };
  RESTRequest1.Execute();
  ConferirMarcaEnvio();
  bool gravada = false;

  LerRespostaBAUHAUS();
  if (!JsonObj) {
    AdicionarTexto(RespostaJsonBAUHAUS("Resposta inválida da prefeitura: "));
  } else {
    AdicionarTexto("Retorno:");
    if (JsonObj->ValueExists("DadosNfse")) {
      TVexaJSONObject* nfse = Objeto(JsonObj.get(), "DadosNfse");
      const std::string numeroNfse = vexa::Trim(TextoMembro(nfse, "Numero"));
      AdicionarTexto("Número da Nota Fiscal: " + TextoMembro(nfse, "Numero"));
      AdicionarTexto("Data Emissão: " + DataParaTela(TextoMembro(nfse, "DataEmissao")));
      FDataEmissaoBauhaus = DataDoServico(TextoMembro(nfse, "DataEmissao"));
      AdicionarTexto("Mensagem: " + TextoMembro(nfse, "Mensagem"));
      if (numeroNfse.empty()) {
        // Without a number nothing can be recorded: the note waits for the service.
        AdicionarTexto("A prefeitura não informou o número da NFS-e; a nota não foi registrada como emitida.");
      } else {
        // The NFS-e of this very request: of the RPS it carried.
        TNFSeLida lida;
        lida.Numero = numeroNfse;
        lida.NumeroRps = FEnvio.NumeroRps;
        lida.SerieRps = FEnvio.SerieRps;
        GravarNumeroBAUHAUS(lida);
        gravada = true;
        ExecucaoComSucesso = true;
        // The outcome is known: the banner says it now, not after the pause.
        MostrarResultado();
        Pausa(2000);
        pConsultarNotaFiscal();
        Encerrar(2000);
      }
    }
    if (JsonObj->ValueExists("Message")) MostrarMensagensBauhaus();
    try {
      const bool prof = vCodProfissional >= 1;
      Sql = ComandoSqlBauhaus(TComandoBauhaus::GravarXmlRetorno, prof, DataBase->Dialect());
      DataBase->Execute(Sql, ComProfissional({TVexaDbValue::Text(Juntar(*DadosNota, "\r\n")),
                                              TVexaDbValue::Integer(vNotaServico), TVexaDbValue::Integer(vCodFilial)},
                                             vCodProfissional));
    } catch (const std::exception&) {
      // The copy of the note document is not worth failing the run for.
    }
  }
  if (!gravada) {
    // Refused by the service (its error object with a client error status): nothing of
    // the send is held there. Any other answer leaves it open: the note waits.
    const int status = RESTResponse1.StatusCode;
    if (status >= 400 && status < 500 && JsonObj && JsonObj->IsJSONObject("Message") &&
        !JsonObj->ValueExists("DadosNfse"))
      DesfazerMarcaEnvio();
    else if (FEstadoEnvio == TEstadoEnvio::Marcado)
      AdicionarTexto("A nota " + vexa::IntToStr(vNotaServico) + kMsgAguardandoPrefeitura);
  }
  GravarArquivoLog();
  DadosNota.reset();
}

void TfrmPrincipal::GravarNumeroBAUHAUS(const TNFSeLida& ALida) {
  const std::string& ANumero = ALida.Numero;
  if (!SoDigitos(ANumero)) throw vexa::Exception("Número da NFS-e inválido no retorno da prefeitura: \"" + ANumero + "\"");
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  // An NFS-e is one note's: the document another note holds is not recorded on this one.
  ConferirNFSeDeOutraNota(ALida);
  const bool prof = vCodProfissional >= 1;
  // The NFS-e's issue date: the note's RPS date, as always; a note without one has the
  // date the service states, else the date this run sent the RPS with. A run that only
  // asked for an RPS sent before, without a date in the answer, leaves the column as the
  // RPS date leaves it: nothing is recorded that nobody stated.
  TVexaDbValue data = TVexaDbValue::Null();
  if (SemDataRps(FDataRpsNota))
    data = DataHoraSql(FDataEmissaoBauhaus > 0 ? FDataEmissaoBauhaus : FDataEnvioBauhaus, DataBase->Dialect());
  Sql = ComandoSqlBauhaus(TComandoBauhaus::GravarNumero, prof, DataBase->Dialect());
  int64_t linhas = 0;
  // The number recorded resolves the send: the record goes in the same transaction.
  EmTransacao(
      [&] {
        linhas = DataBase->Execute(Sql, ComProfissional({NumeroParametro(ANumero), data,
                                                         TVexaDbValue::Integer(vCodFilial),
                                                         TVexaDbValue::Integer(vNotaServico), NumeroParametro(ANumero)},
                                                        vCodProfissional));
        if (linhas > 0) ApagarRegistroEnvio();
      },
      [&](const std::exception& e) { RegistroFalhou(e, ANumero); });
  if (linhas == 0) {
    // A number recorded is never replaced: the service has issued another one. (The same
    // one, recorded by another run, is recorded again.)
    Sql = ComandoSqlBauhaus(TComandoBauhaus::LerNumero, prof, DataBase->Dialect());
    const TVexaDbResult r = DataBase->Query(
        Sql, ComProfissional({TVexaDbValue::Integer(vCodFilial), TVexaDbValue::Integer(vNotaServico)}, vCodProfissional));
    const std::string gravado = r.Empty() ? std::string() : vexa::Trim(r.Rows[0][0].AsString());
    if (!NotaTemNFSe(gravado))
      throw vexa::Exception("A nota " + vexa::IntToStr(vNotaServico) + " não foi encontrada para gravar a NFS-e " +
                            ANumero + " informada pela prefeitura.");
    // The note holds its NFS-e: whatever this run's send mark was, the note does not wait.
    FOutraNFSe = true;
    throw vexa::Exception("A nota " + vexa::IntToStr(vNotaServico) + " já tem a NFS-e " + gravado + "; a NFS-e " +
                          ANumero + " informada agora pela prefeitura não foi gravada. Confira as duas no portal da " +
                          "prefeitura.");
  }
  // Recorded: the mark has served, and the send is resolved.
  vNumeroNFSe = ANumero;
  FEstadoEnvio = TEstadoEnvio::Nenhum;
}

void TfrmPrincipal::CompletarNotaBAUHAUS() {
  // The NFS-e number is recorded, its validation code is not: asked for by its number.
  // While it is asked for, the banner says so as every name's query of a note sent before
  // does; the outcome's own banner follows.
  FJanela.SetBanner(kBannerVerificandoRps);
  AdicionarTexto("A NFS-e " + FNumeroNFSeNota + " da nota " + vexa::IntToStr(vNotaServico) +
                 " já foi gerada: consultando a prefeitura para completar o registro.");
  vNumeroNFSe = FNumeroNFSeNota;
  vCodigoVerificacao.clear();
  pConsultarNotaFiscal();
  if (!Empty(vCodigoVerificacao)) {
    ExecucaoComSucesso = true;
    GravarArquivoLog();
    Encerrar(2000);
    return;
  }
  if (NaoEncontrada(RESTResponse1, JsonObj.get())) {
    // The service does not know that number: no later query completes the record.
    FErroSemEspera = true;
    throw vexa::Exception("A prefeitura não conhece a NFS-e " + FNumeroNFSeNota + " que a nota " +
                          vexa::IntToStr(vNotaServico) + " tem em NumeroNFSe: o registro dela não pode ser " +
                          "completado. Confira no portal da prefeitura a NFS-e desta nota: se o número é outro, " +
                          "corrija NumeroNFSe no sistema de gestão; se a nota não tem NFS-e, apague NumeroNFSe; e " +
                          "execute de novo.");
  }
  AdicionarTexto("O código de verificação da NFS-e " + FNumeroNFSeNota +
                 " não foi obtido: execute de novo mais tarde para completar o registro.");
  GravarArquivoLog();
}

bool TfrmPrincipal::ConferirEnvioBAUHAUS(const std::string& ARps) {
  FJanela.SetBanner(kBannerVerificandoRps);
  // A mark without record: nothing says what went out, so the RPS the note has now is
  // asked for, and the service's "not found" is no leave to post it.
  const bool semRegistro = !FRegistroEnvio.Existe;
  if (semRegistro)
    AdicionarLog("A nota " + vexa::IntToStr(vNotaServico) + " está marcada como enviada (SITUACAO_NFSE 2, sem " +
                 "protocolo), sem registro de como foi enviada: consultando a prefeitura pelo RPS " + ARps +
                 ", como a nota está agora.");
  else
    AdicionarLog("O RPS " + ARps + " foi enviado sem que a resposta fosse gravada: consultando a prefeitura antes " +
                 "de enviá-lo de novo.");
  PrepararRESTBauhaus(kCaminhoConsultarRps + PercentEncode(vexa::Trim(ARps)), "GET", "application/json",
                      "application/x-www-form-urlencoded");
  std::string falha;
  try {
    RESTRequest1.Execute();
  } catch (const vexa::Exception& e) {
    falha = e.what();
  }
  if (falha.empty()) {
    TVexaJSONObject* nfse = LerRespostaBAUHAUS() ? Objeto(JsonObj.get(), "DadosNfse") : nullptr;
    const std::string numero = vexa::Trim(TextoMembro(nfse, "NumeroNfse"));
    // What the send stated: its record; a mark without one, what the note states now.
    FDeclarado = FRegistroEnvio.Existe ? FRegistroEnvio : FNotaAgora;
    FDeclarado.NumeroRps = vexa::Trim(ARps);
    TNFSeLida lida = NFSeDoServico(nfse, numero);
    // This send's NFS-e only: its RPS, taker and amount, where the answer states them.
    if (!numero.empty())
      if (const std::string outra = DiferencasDoEnvio(lida); !outra.empty()) NFSeDeOutroEnvio(numero, outra);
    if (!numero.empty()) {
      // Issued before the run ended: recorded now, nothing posted, with the issue date
      // the service states.
      FDataEmissaoBauhaus = DataDoServico(TextoMembro(nfse, "DataEmissao"));
      if (lida.NumeroRps.empty()) lida.NumeroRps = FDeclarado.NumeroRps;
      GravarNumeroBAUHAUS(lida);
      GravarConsultaBAUHAUS();
      ExecucaoComSucesso = true;
      GravarArquivoLog();
      Encerrar(2000);
      return false;
    }
    // The service's "not found" for the RPS: it never issued it (it issues at once).
    if (NaoEncontrada(RESTResponse1, JsonObj.get())) {
      if (semRegistro) {
        MarcaNaoEnviada(MsgEnvioSemRegistro(), "a prefeitura não tem NFS-e para o RPS " + vexa::Trim(ARps));
        return false;
      }
      AdicionarLog("A prefeitura não tem NFS-e para o RPS " + ARps + ": ele será enviado de novo.");
      return true;
    }
    if (JsonObj && JsonObj->ValueExists("Message")) MostrarMensagensBauhaus();
    if (!JsonObj) AdicionarTexto(RespostaJsonBAUHAUS("Resposta inválida da prefeitura: "));
  } else {
    AdicionarTexto(UmaLinha(falha));
  }
  AdicionarLog("Não foi possível confirmar se a prefeitura já gerou a NFS-e do RPS " + ARps +
               ": a nota continua aguardando; execute o envio de novo mais tarde.");
  GravarArquivoLog();
  return false;
}

bool TfrmPrincipal::LerRespostaBAUHAUS() {
  JsonObj.reset();
  const std::string json = RESTResponse1.JSONText();
  if (json.empty()) return false;
  try {
    JsonObj = TVexaJSONObject::Parse(json);
  } catch (const vexa::Exception&) {
    JsonObj.reset();
  }
  // Only an answer of the service's kind is read: its NFS-e (DadosNfse) or its message
  // (Message). Any other JSON (a gateway's or a server's own error page, whatever its
  // status) is no answer of the service, and is told as such.
  if (JsonObj && !JsonObj->ValueExists("DadosNfse") && !JsonObj->ValueExists("Message")) JsonObj.reset();
  return JsonObj != nullptr;
}

void TfrmPrincipal::pConsultarNotaFiscal() {
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  const bool prof = vCodProfissional >= 1;
  Sql = ComandoSqlBauhaus(TComandoBauhaus::LerNumero, prof, DataBase->Dialect());
  const TVexaDbResult qry = DataBase->Query(
      Sql, ComProfissional({TVexaDbValue::Integer(vCodFilial), TVexaDbValue::Integer(vNotaServico)}, vCodProfissional));
  if (qry.Empty()) return;

  PrepararRESTBauhaus(kCaminhoConsultar + PercentEncode(vexa::Trim(qry.Rows[0][0].AsString())), "GET",
                      "application/json", "application/x-www-form-urlencoded");
  RESTRequest1.Execute();
  if (LerRespostaBAUHAUS())
    GravarConsultaBAUHAUS();
  else
    AdicionarTexto(RespostaJsonBAUHAUS("Resposta inválida da prefeitura: "));
}

void TfrmPrincipal::GravarConsultaBAUHAUS() {
  const bool prof = vCodProfissional >= 1;
  if (JsonObj->ValueExists("DadosNfse")) {
    TVexaJSONObject* nfse = Objeto(JsonObj.get(), "DadosNfse");
    const std::string codigo = TextoMembro(nfse, "CodigoValidacao");
    const std::string numero = vexa::Trim(TextoMembro(nfse, "NumeroNfse"));
    if (const TDateTime d = DataDoServico(TextoMembro(nfse, "DataEmissao")); d > 0) FDataEmissaoBauhaus = d;
    // The closing summary every provider name shows: the note records the verification
    // code as its protocol (the service gives no other).
    std::string texto;
    for (const auto& l : LinhasNotaEmitida(codigo, numero.empty() ? vNumeroNFSe : numero, codigo, FDataEmissaoBauhaus))
      texto += (texto.empty() ? "" : "\n") + l;
    AdicionarTexto("");
    AdicionarTexto(texto);
    if (!Empty(TextoMembro(nfse, "NumeroNfse"))) {
      // A note that holds its NFS-e while the record of a send is open (the management
      // system recorded it): that NFS-e resolves the send when it is that send's NFS-e.
      const TNFSeLida lida = NFSeDoServico(nfse, numero);
      if (FRegistroEnvio.Existe)
        if (const std::string outra = FRegistroEnvio.Diferencas(lida); !outra.empty()) {
          FErroSemEspera = true;
          throw vexa::Exception("A nota " + vexa::IntToStr(vNotaServico) + " tem a NFS-e " + numero + ", e o envio " +
                                "dela que ficou sem resposta (RPS " + FRegistroEnvio.NumeroRps + ", em " +
                                FRegistroEnvio.DataEnvio + ") não é o dessa NFS-e: ela tem " + outra + ". Nada foi " +
                                "gravado. Confira as duas no portal da prefeitura: se a NFS-e " + numero + " não é " +
                                "desta nota, corrija NumeroNFSe no sistema de gestão e execute de novo.");
        }
      // The alert of a note changed since the send (the answer states what was sent).
      if (const std::string aviso = AvisoNotaAlterada(lida); !aviso.empty()) AdicionarLog(aviso);
      Sql = ComandoSqlBauhaus(TComandoBauhaus::GravarCodigo, prof, DataBase->Dialect());
      // A note recorded without its issue date gets the one the service states.
      // Recorded (status 4) on the note that holds this NFS-e only; the send it resolves
      // with it.
      int64_t linhas = 0;
      EmTransacao([&] {
        linhas = DataBase->Execute(
            Sql, ComProfissional({TVexaDbValue::Text(codigo), TVexaDbValue::Text(codigo),
                                  DataHoraSql(FDataEmissaoBauhaus, DataBase->Dialect()),
                                  TVexaDbValue::Integer(vCodFilial), TVexaDbValue::Integer(vNotaServico),
                                  NumeroParametro(numero)},
                                 vCodProfissional));
        if (linhas > 0) ApagarRegistroEnvio();
      });
      if (linhas == 0) {
        AdicionarTexto("A NFS-e " + numero + " da consulta não é a NFS-e registrada na nota " +
                       vexa::IntToStr(vNotaServico) + ": nada foi gravado. Confira a nota no portal da prefeitura.");
        if (JsonObj->ValueExists("Message")) MostrarMensagensBauhaus();
        return;
      }
      vCodigoVerificacao = codigo;
      try {
        Sql = ComandoSqlBauhaus(TComandoBauhaus::GravarXml, prof, DataBase->Dialect());
        DataBase->Execute(Sql, ComProfissional({TVexaDbValue::Text(RESTResponse1.ContentText()),
                                                TVexaDbValue::Integer(vNotaServico), TVexaDbValue::Integer(vCodFilial)},
                                               vCodProfissional));
      } catch (const std::exception&) {
        // The answer document is a copy; the recorded note stands without it.
      }
    }
  }
  if (JsonObj->ValueExists("Message")) MostrarMensagensBauhaus();
}

}  // namespace quorvane
