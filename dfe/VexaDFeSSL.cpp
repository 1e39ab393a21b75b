/*
 * Facade for certificates, digests, signatures, XML signing and HTTP, with the plain base workers
 * it starts from. TDFeSSL holds the settings and three exchangeable workers, which keep a
 * reference back to it and read those settings. A certificate is loaded on demand from one source
 * field; a setter given a new non-empty source drops the loaded certificate, so the next use loads
 * again. Sends go through the facade's own HTTP engine or through TDFeSendThread, which has an
 * engine of its own, and both roads share one mutex. The base workers mostly raise or do nothing,
 * so a library has to be selected before real work.
 */
#include "VexaDFeSSL.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>

#include "VexaCertStore.hpp"
#include "VexaDFeHttpIndy.hpp"
#include "VexaDFeHttpOpenSSL.hpp"
#include "VexaDFeHttpWinApi.hpp"
#include "VexaDFeOpenSSL.hpp"
#include "VexaDFeUtil.hpp"
#include "VexaDFeWinCrypt.hpp"
#include "VexaDFeXsLibXml2.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaValidador.hpp"

namespace vexa {

namespace {

// The byte is read as unsigned, so a high byte cannot give a negative index: 0xAF takes d[10] and
// d[15], "AF".
std::string ParaHexa(const std::string& bin) {
  static const char* d = "0123456789ABCDEF";
  std::string r;
  r.reserve(bin.size() * 2);
  for (unsigned char c : bin) {
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r;
}

std::string LerTudo(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole stream from position 0.
std::string LerStream(TStream* AStream) {
  if (!AStream) throw EVexaDFeException("Stream inválido");
  if (AStream->Size() <= 0) throw EVexaDFeException("Stream vazio");
  std::string r(static_cast<size_t>(AStream->Size()), '\0');
  AStream->SetPosition(0);
  // Read may deliver fewer bytes than Size announced; the cut keeps trailing zero bytes out of the
  // digest.
  r.resize(AStream->Read(r.data(), r.size()));
  return r;
}

// Each line gets CR LF, the last one too: {"a", "b"} gives "a\r\nb\r\n". The digest covers these
// line ends, so another line end would change the hash of a list.
std::string JuntarLinhas(const std::vector<std::string>& linhas) {
  std::string r;
  for (const auto& l : linhas) r += l + "\r\n";
  return r;
}

}  // namespace

// Nine digits of local time, which SetSenha uses as the key for StrCrypt: 14:05:09 and 37 ms gives
// "140509037". Time and milliseconds come from the single reading in agora, so they belong to the
// same instant.
std::string GerarChaveSenha() {
  using namespace std::chrono;
  const auto agora = system_clock::now();
  const std::time_t t = system_clock::to_time_t(agora);
  std::tm tm{};
  localtime_r(&t, &tm);
  const int ms = static_cast<int>(duration_cast<milliseconds>(agora.time_since_epoch()).count() % 1000);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

std::string SSLDgstToStr(TSSLDgst d) {
  // Indexed by the enum's value, so the names must stay in the order of TSSLDgst. A value above
  // dgstSHA512 comes out as its number.
  static const char* nomes[] = {"dgstMD2", "dgstMD4", "dgstMD5", "dgstRMD160",
                                "dgstSHA", "dgstSHA1", "dgstSHA256", "dgstSHA512"};
  return d <= dgstSHA512 ? nomes[d] : std::to_string(static_cast<int>(d));
}

// ---------------------------------------------------------------------------------------
// Name parsing

std::string GetRazaoSocialFromSubjectName(const std::string& SubjectName) {
  // The name runs from the first "CN=" to a ':', without one to a comma, else to the end:
  // "CN=EMPRESA X:123,O=Y" gives "EMPRESA X".
  const size_t p = SubjectName.find("CN=");
  if (p == std::string::npos) return {};
  const size_t ini = p + 3;
  size_t fim = SubjectName.find(':', ini);
  if (fim == std::string::npos) fim = SubjectName.find(',', ini);
  if (fim == std::string::npos) fim = SubjectName.size();
  return SubjectName.substr(ini, fim - ini);
}

std::string GetCNPJFromSubjectName(const std::string& SubjectName) {
  const size_t p = SubjectName.find("CN=");
  if (p == std::string::npos) return {};
  const size_t dp = SubjectName.find(':', p + 3);
  if (dp == std::string::npos) return {};
  // Fourteen characters hold a CNPJ; an eleven-digit CPF picks up three more, such as ",OU", which
  // OnlyNumber strips.
  const std::string numero = OnlyNumber(SubjectName.substr(dp + 1, 14));
  // The validators return an error text, so empty means valid. A number that is neither a valid
  // CNPJ nor a valid CPF is dropped and the result is empty.
  if (!numero.empty() && (ValidarCNPJ(numero).empty() || ValidarCPF(numero).empty())) return numero;
  return {};
}

std::string GetCertificadoraFromIssuerName(const std::string& IssuerName) {
  const size_t p = IssuerName.find("CN=");
  if (p == std::string::npos) return {};
  const size_t ini = p + 3;
  // "RFB" is looked for before a comma: "CN=AC EXEMPLO RFB G1,O=Y" gives "AC EXEMPLO", with the
  // space before "RFB" removed by Trim.
  size_t fim = IssuerName.find("RFB", ini);
  if (fim == std::string::npos) fim = IssuerName.find(',', ini);
  if (fim == std::string::npos) fim = IssuerName.size();
  return Trim(IssuerName.substr(ini, fim - ini));
}

// ---------------------------------------------------------------------------------------
// TDadosCertificado

void TDadosCertificado::Clear() {
  ThumbPrint.clear();
  Certificadora.clear();
  CNPJ.clear();
  DataVenc = 0;
  FIssuerName.clear();
  NumeroSerie.clear();
  RazaoSocial.clear();
  FSubjectName.clear();
  Tipo = tpcDesconhecido;
  DERBase64.clear();
  DataInicioValidade = 0;
}

// RazaoSocial and CNPJ are derived here and follow the name; an unchanged name returns early and
// leaves them alone. Clear empties FSubjectName together with them, so the same name set
// afterwards is parsed again.
void TDadosCertificado::SetSubjectName(const std::string& AValue) {
  if (FSubjectName == AValue) return;
  FSubjectName = AValue;
  RazaoSocial = GetRazaoSocialFromSubjectName(AValue);
  CNPJ = GetCNPJFromSubjectName(AValue);
}

void TDadosCertificado::SetIssuerName(const std::string& AValue) {
  if (FIssuerName == AValue) return;
  FIssuerName = AValue;
  Certificadora = GetCertificadoraFromIssuerName(AValue);
}

TDadosCertificado* TListaCertificados::New() {
  auto* d = new TDadosCertificado();
  Add(d);
  return d;
}

// ---------------------------------------------------------------------------------------
// TDFeSSLCryptClass

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

// Lets a worker implement just part of the interface: base methods below call it and it throws,
// which is why those with a return type have no return statement.
void TDFeSSLCryptClass::NaoSuportado(const std::string& Operacao) const {
  throw EVexaDFeException("\"" + Operacao + "\" não suportado em: " + ClassName());
}

std::string TDFeSSLCryptClass::GetCertPFXData() { return FpDFeSSL.DadosPFX(); }

// The file's bytes become the facade's DadosPFX, and that setter clears ArquivoPFX and URLPFX. A
// later reload therefore starts from the bytes in memory, not from the file.
void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
  const std::string arquivo = FpDFeSSL.ArquivoPFX();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(arquivo, ec))
    throw EVexaDFeException("Arquivo: " + arquivo + " não encontrado");
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw EVexaDFeException("Arquivo: " + arquivo + " não encontrado");
  FpDFeSSL.SetDadosPFX(LerTudo(in));
  CarregarCertificadoDeDadosPFX();
}

// Loads from URLPFX, with ArquivoPFX as an optional local copy. A copy that is far enough from its
// end date is kept. Otherwise the download must load as a PFX and, when the copy had a CNPJ, carry
// the same one before it replaces the file.
void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
  namespace fs = std::filesystem;
  // Both values are copied first, since SetDadosPFX, called on the way, clears the two fields.
  const std::string arquivo = FpDFeSSL.ArquivoPFX();
  const std::string url = FpDFeSSL.URLPFX();
  std::string cnpjAtual;
  // The certificate in use before the download: the local copy's bytes, which loading it
  // made the facade's source.
  std::string dadosAtuais;
  std::error_code ec;

  if (!arquivo.empty() && fs::is_regular_file(arquivo, ec)) {
    CarregarCertificadoDeArquivoPFX();
    LerInfoCertificadoCarregado();
    cnpjAtual = FpDadosCertificado.CNPJ;
    dadosAtuais = FpDFeSSL.DadosPFX();
    const std::time_t agora = std::time(nullptr);
    std::tm hoje{};
    localtime_r(&agora, &hoje);
    // Local calendar day as a TDateTime day number, where 25569 is 1970-01-01: day 20000 since
    // then gives 45569. The offset is added before the division, so the day changes at local
    // midnight.
    const int64_t diaHoje = static_cast<int64_t>((agora + hoje.tm_gmtoff) / 86400) + 25569;
    const int64_t diasRestantes = static_cast<int64_t>(FpDadosCertificado.DataVenc) - diaHoje;
    // With 16 days or more left the copy stays in use without a request; at 15 or fewer, expired
    // included, the file's date decides.
    bool manter = diasRestantes > 15;
    if (!manter) {
      struct stat st {};
      if (stat(arquivo.c_str(), &st) == 0) {
        const std::time_t t = st.st_mtime;
        std::tm tm{};
        localtime_r(&t, &tm);
        const int64_t diaArquivo = static_cast<int64_t>((t + tm.tm_gmtoff) / 86400) + 25569;
        // A copy written today is kept, so after a successful renewal further loads from it on the
        // same day make no request.
        manter = diaArquivo >= diaHoje;
      }
    }
    if (manter) return;
  }

  // Download (the certificate is not presented to the server that hands it out).
  std::string corpo;
  {
    // The caller's switch is saved because it also governs later requests; each way out of this
    // block puts it back.
    const bool usarCert = FpDFeSSL.UseCertificateHTTP;
    FpDFeSSL.UseCertificateHTTP = false;
    try {
      corpo = FpDFeSSL.HTTPGet(url);
    } catch (const EVexaDFeException&) {
      FpDFeSSL.UseCertificateHTTP = usarCert;
      throw;
    } catch (const std::exception& e) {
      // The transport's own exception (time-out, refused connection, ...) leaves as a
      // fiscal-document exception with its text.
      FpDFeSSL.UseCertificateHTTP = usarCert;
      throw EVexaDFeException(e.what());
    } catch (...) {
      FpDFeSSL.UseCertificateHTTP = usarCert;
      throw;
    }
    FpDFeSSL.UseCertificateHTTP = usarCert;
  }
  const int codigo = FpDFeSSL.HTTPResultCode();
  // HTTPGet does not check the status, so it is done here with the range Enviar uses, 200 to 202.
  if (codigo < 200 || codigo > 202)
    throw EVexaDFeException("Http erro " + std::to_string(codigo) + ", baixando Certificado de " + url);
  if (corpo.empty()) throw EVexaDFeException("Certificado obtido de " + url + " é inválido");

  // A refused download leaves the facade with the source it had before: the local copy's
  // certificate when there was one (the next use signs with it again), else the address
  // and the file; the refused bytes are kept nowhere.
  auto Recusar = [&](const std::string& AMensagem) {
    DescarregarCertificado();
    if (!dadosAtuais.empty()) {
      FpDFeSSL.SetDadosPFX(dadosAtuais);
    } else {
      // SetDadosPFX("") returns before it clears the other sources, and SetArquivoPFX leaves
      // URLPFX alone, so address and file both end up set again.
      FpDFeSSL.SetDadosPFX("");
      FpDFeSSL.SetURLPFX(url);
      FpDFeSSL.SetArquivoPFX(arquivo);
    }
    throw EVexaDFeException(AMensagem);
  };

  try {
    FpDFeSSL.SetDadosPFX(corpo);
    DescarregarCertificado();
    CarregarCertificadoDeDadosPFX();
  } catch (const std::exception&) {
    Recusar("Certificado obtido de " + url + " é inválido");
  }

  if (!cnpjAtual.empty()) {
    LerInfoCertificadoCarregado();
    if (FpDadosCertificado.CNPJ != cnpjAtual)
      Recusar("CNPJ do Certificado obtido de " + url + " é diferente do CNPJ atual");
  }

  if (!arquivo.empty()) {
    // Written beside the old file and renamed over it, so the copy is never half-written.
    fs::path destino(arquivo);
    if (destino.has_parent_path()) ForceDirectories(destino.parent_path().string(), ec);
    const fs::path temp = destino.string() + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(corpo.data(), static_cast<std::streamsize>(corpo.size()));
      if (!out) throw EVexaDFeException("Falha ao gravar o certificado em " + arquivo);
    }
    // Owner read and write alone, set on the temporary file so that the rename brings this mode to
    // the final name.
    fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, ec);
    fs::rename(temp, destino, ec);
    if (ec) throw EVexaDFeException("Falha ao gravar o certificado em " + arquivo);
  }
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() {
  throw EVexaDFeException("\"CarregarCertificadoDeDadosPFX\" não implementado em: " + ClassName());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() { NaoSuportado("CarregarCertificadoDeNumeroSerie"); }
void TDFeSSLCryptClass::LerInfoCertificadoCarregado() {}

void TDFeSSLCryptClass::Clear() {
  FpDadosCertificado.Clear();
  FpListaCertificados.Clear();
}

std::string TDFeSSLCryptClass::Versao() { return {}; }

std::string TDFeSSLCryptClass::CalcHash(const std::string&, TSSLDgst, bool) { NaoSuportado("CalcHash"); }
bool TDFeSSLCryptClass::ValidarHash(const std::string&, TSSLDgst, const std::string&, bool) {
  NaoSuportado("ValidarHash");
}

void TDFeSSLCryptClass::DescarregarCertificado() {
  Clear();
  FpCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() { NaoSuportado("SelecionarCertificado"); }
void TDFeSSLCryptClass::LerCertificadosStore() { NaoSuportado("LerCertificadosStore"); }
bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&) {
  NaoSuportado("CarregarCertificadoPublico");
}

X509* TDFeSSLCryptClass::GetCertificadoX509() { return nullptr; }
EVP_PKEY* TDFeSSLCryptClass::GetChavePrivada() { return nullptr; }
std::vector<X509*> TDFeSSLCryptClass::GetCadeiaX509() { return {}; }

std::string TDFeSSLCryptClass::GetCertificadoDER() { return platform::CertificadoDER(GetCertificadoX509()); }

// One source is used, in this order: URL, PFX bytes, file, serial number. Were the file tested
// before the URL, an address set beside its local copy would not be used. The flag turns true at
// the very end, so a load that throws counts as not loaded and the next use tries again.
void TDFeSSLCryptClass::CarregarCertificado() {
  DescarregarCertificado();
  Clear();
  if (!FpDFeSSL.URLPFX().empty())
    CarregarCertificadoDeURLPFX();
  else if (!FpDFeSSL.DadosPFX().empty())
    CarregarCertificadoDeDadosPFX();
  else if (!FpDFeSSL.ArquivoPFX().empty())
    CarregarCertificadoDeArquivoPFX();
  else if (!FpDFeSSL.NumeroSerie().empty())
    CarregarCertificadoDeNumeroSerie();
  else
    throw EVexaDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
  LerInfoCertificadoCarregado();
  FpCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario() {
  if (!FpCertificadoLido) CarregarCertificado();
}

// The serial number tells whether the record is filled: a record that has one is served without a
// load, whatever the flag says. The getters below go through here, so reading one of them may load
// the certificate and raise the errors of that load.
void TDFeSSLCryptClass::CarregarCertificadoSeVazio() {
  if (FpDadosCertificado.NumeroSerie.empty()) CarregarCertificadoSeNecessario();
}

TDateTime TDFeSSLCryptClass::GetCertDataVenc() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.DataVenc;
}
std::string TDFeSSLCryptClass::GetCertNumeroSerie() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.NumeroSerie;
}
std::string TDFeSSLCryptClass::GetCertSubjectName() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.SubjectName();
}
TSSLTipoCertificado TDFeSSLCryptClass::GetCertTipo() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.Tipo;
}
std::string TDFeSSLCryptClass::GetCertIssuerName() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.IssuerName();
}
std::string TDFeSSLCryptClass::GetCertCertificadora() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.Certificadora;
}
std::string TDFeSSLCryptClass::GetCertCNPJ() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.CNPJ;
}
std::string TDFeSSLCryptClass::GetCertRazaoSocial() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.RazaoSocial;
}

// ---------------------------------------------------------------------------------------
// TDFeSSLHttpClass

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) { Clear(); }
TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

void TDFeSSLHttpClass::Clear() {
  DataResp.clear();
  DataReq.clear();
  HeaderReq.Clear();
  HeaderResp.Clear();
  FpHTTPResultCode = 0;
  FpInternalErrorCode = 0;
  URL.clear();
  Method.clear();
  SoapAction.clear();
  MimeType.clear();
}

// Resets the answer side alone: DataReq, the headers, Method and URL were filled for the request
// about to run and must survive.
void TDFeSSLHttpClass::ConfigConnection() {
  DataResp.clear();
  FpHTTPResultCode = 0;
  FpInternalErrorCode = 0;
}

std::string TDFeSSLHttpClass::GetLastErrorDesc() { return {}; }
// The base engine sends nothing: DataResp stays empty and the status stays 0, so Enviar with
// status checking raises while it is in use.
void TDFeSSLHttpClass::Execute() { ConfigConnection(); }
void TDFeSSLHttpClass::Abortar() {}

// DataReq, HeaderReq, SoapAction and MimeType have to be set before this call, because Execute
// takes no arguments and works from the fields.
void TDFeSSLHttpClass::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
  Method = AMethod;
  URL = AURL;
  Execute();
}

// A match anywhere in the name counts, in capitals or not: "access_token" and "ApiKey" are hit,
// and so is "monkey".
bool NomeDeCredencial(std::string_view ANome) {
  std::string nome(ANome);
  std::transform(nome.begin(), nome.end(), nome.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* parte : {"token", "key", "secret", "senha", "password"})
    if (nome.find(parte) != std::string::npos) return true;
  return false;
}

// Masks the user data before the host and the values of credential-like query names:
// "u:p@host/ws?token=1&id=2" becomes "***@host/ws?token=***&id=2".
std::string UrlSemCredenciais(const std::string& AURL) {
  size_t inicio = AURL.find("://");
  inicio = inicio == std::string::npos ? 0 : inicio + 3;
  size_t fim = AURL.find_first_of("/?#", inicio);
  // The search runs backwards from the end of the host part, so an '@' in path or query is not
  // taken for the end of the user data.
  size_t arroba = AURL.rfind('@', fim == std::string::npos ? std::string::npos : fim);
  std::string r = arroba == std::string::npos || arroba < inicio ? AURL
                                                                 : AURL.substr(0, inicio) + "***" + AURL.substr(arroba);
  // The query: each "name=value" up to '&', ';' or the fragment.
  size_t p = r.find('?');
  if (p == std::string::npos) return r;
  const size_t fimQuery = std::min(r.find('#', p), r.size());
  std::string saida = r.substr(0, p + 1);
  ++p;
  while (p < fimQuery) {
    const size_t sep = std::min(r.find_first_of("&;", p), fimQuery);
    const std::string_view par(r.data() + p, sep - p);
    const size_t igual = par.find('=');
    if (igual != std::string_view::npos && NomeDeCredencial(par.substr(0, igual)))
      saida.append(par.substr(0, igual + 1)).append("***");
    else
      saida.append(par);
    if (sep < fimQuery) saida += r[sep];
    p = sep + 1;
  }
  return saida + r.substr(fimQuery);
}

// Builds the message from engine error, failure text, HTTP status and URL, in that order. Engine
// text, status and URL are added just when the text does not hold them yet, so an error already
// quoted in AFalha is not doubled. With no texts, status 500 and URL "h/ws" the result is "Erro
// HTTP: 500\r\nURL: h/ws".
std::string MensagemFalhaHttp(TDFeSSLHttpClass& AHttp, const std::string& AFalha) {
  const std::string url = UrlSemCredenciais(AHttp.URL);
  const auto mascarada = [&](const std::string& ATexto) {
    // A text may quote the full URL, so the masked form takes its place. Nothing is replaced when
    // the URL is empty or had nothing to mask.
    return AHttp.URL.empty() || AHttp.URL == url ? ATexto : StringReplace(ATexto, AHttp.URL, url, rfReplaceAll);
  };
  const std::string erro = mascarada(Trim(AHttp.GetLastErrorDesc()));
  std::string r = mascarada(Trim(AFalha));
  const auto linha = [&](const std::string& ALinha) { r += (r.empty() ? "" : "\r\n") + ALinha; };
  if (!erro.empty() && r.find(erro) == std::string::npos) r = r.empty() ? erro : erro + "\r\n" + r;
  if (erro.empty() && AHttp.InternalErrorCode() != 0)
    r = "Erro Interno: " + std::to_string(AHttp.InternalErrorCode()) + (r.empty() ? "" : "\r\n" + r);
  if (AHttp.HTTPResultCode() != 0 && r.find("Erro HTTP: ") == std::string::npos)
    linha("Erro HTTP: " + std::to_string(AHttp.HTTPResultCode()));
  if (!url.empty() && r.find(url) == std::string::npos) linha("URL: " + url);
  return r;
}

std::string TDFeSSLHttpClass::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                                     const std::string& ASoapAction, const std::string& AMimeType,
                                     const std::string& AAuthorizationHeader, bool AValidateReturnCode) {
  // Texts are byte strings already: the body goes out as its bytes, one per character.
  DataReq.clear();
  std::string metodo = "GET";
  if (!ConteudoXML.empty()) {
    metodo = "POST";
    DataReq = ConteudoXML;
  }
  // Headers of the previous request are dropped here, so an Authorization header does not carry
  // over to a call that gives none.
  HeaderReq.Clear();
  if (!AAuthorizationHeader.empty()) HeaderReq.AddHeader("Authorization", AAuthorizationHeader);
  SoapAction = ASoapAction;
  MimeType = AMimeType;
  std::string resultado;
  try {
    HTTPMethod(metodo, AURL);
    resultado.swap(DataResp);  // the answer is held once: taken over, not copied
    // The empty exception goes to the handler right below, which builds the whole text; by then
    // resultado holds the body. When HTTPMethod itself throws, resultado is still empty and no
    // body is added.
    if (AValidateReturnCode && (FpHTTPResultCode < 200 || FpHTTPResultCode > 202)) throw EVexaDFeException("");
  } catch (const std::exception& E) {
    // An answer with a failing status ends the message with its body.
    throw EVexaDFeException(MensagemFalhaHttp(*this, E.what()) + (resultado.empty() ? "" : "\r\n" + resultado));
  }
  return resultado;
}

std::unique_ptr<TDFeSSLHttpClass> CriarSSLHttpClass(TDFeSSL& ADFeSSL, TSSLHttpLib ALib) {
  switch (ALib) {
    case httpWinINet:
    case httpWinHttp:
      return std::make_unique<TDFeHttpWinHttp>(ADFeSSL);
    case httpOpenSSL:
      return std::make_unique<TDFeHttpOpenSSL>(ADFeSSL);
    case httpIndy:
      return std::make_unique<TDFeHttpIndy>(ADFeSSL);
    // A value without an engine, httpNone included, gets the base class, so the caller receives an
    // object instead of null.
    default:
      return std::make_unique<TDFeSSLHttpClass>(ADFeSSL);
  }
}

// ---------------------------------------------------------------------------------------
// TDFeSendThread

struct TDFeSendThread::State {
  // Guards Response, ExceptMessage and the three flags. The request fields are written before the
  // thread starts and just read after that, so they need no lock.
  std::mutex Trava;
  std::condition_variable Mudou;
  // An engine of this send alone, apart from the facade's, so Abort cuts off no other request.
  std::unique_ptr<TDFeSSLHttpClass> SSLHttp;
  // Points into the facade, which must therefore outlive the thread.
  std::mutex* HttpSendCriticalSection = nullptr;
  std::string ConteudoXML, URL, SoapAction, MimeType;
  std::string Response, ExceptMessage;
  // False from the start of the thread body until its result is stored; Abort calls the engine in
  // that span alone.
  bool HttpDone = true;
  bool Terminated = false;  // told to stop, or finished
  bool Ended = false;       // the thread body has returned
  std::thread Thread;
};

TDFeSendThread::TDFeSendThread(TDFeSSL* ADFeSSL, TSSLHttpLib SSLHttpLib, const std::string& AConteudoXML,
                               const std::string& AURL, const std::string& ASoapAction,
                               const std::string& AMimeType) {
  if (!ADFeSSL || AConteudoXML.empty() || AURL.empty())
    throw EVexaDFeException("TDFeSendThread, parâmetros inválidos");
  FState = std::make_shared<State>();
  State& st = *FState;
  st.HttpSendCriticalSection = &ADFeSSL->HttpSendCriticalSection();
  st.SSLHttp = CriarSSLHttpClass(*ADFeSSL, SSLHttpLib);
  st.ConteudoXML = AConteudoXML;
  st.URL = AURL;
  st.SoapAction = ASoapAction;
  st.MimeType = AMimeType;
  st.HttpDone = true;
  // Started last, when the request fields are filled. The lambda holds its own share of the state,
  // so the state lasts as long as either side uses it.
  st.Thread = std::thread([state = FState] {
    {
      std::lock_guard<std::mutex> g(state->Trava);
      state->HttpDone = false;
      state->Response.clear();
      state->ExceptMessage.clear();
    }
    std::string resposta, erro;
    try {
      // The direct road of TDFeSSL::Enviar takes this mutex too, so sends of one facade run one
      // after another, and time spent waiting here counts against the caller's deadline. It is
      // released before Trava is taken below.
      std::lock_guard<std::mutex> secao(*state->HttpSendCriticalSection);
      resposta = state->SSLHttp->Enviar(state->ConteudoXML, state->URL, state->SoapAction, state->MimeType, "", true);
    } catch (const std::exception& e) {
      erro = e.what();
      // A non-empty text is the sign of failure; with an empty one the facade would report a
      // time-out instead.
      if (erro.empty()) erro = "Erro desconhecido";
    } catch (...) {
      erro = "Erro desconhecido";
    }
    std::lock_guard<std::mutex> g(state->Trava);
    state->Response = std::move(resposta);
    state->ExceptMessage = erro;
    state->HttpDone = true;
    state->Terminated = true;
    state->Ended = true;
    state->Mudou.notify_all();
  });
}

TDFeSendThread::~TDFeSendThread() {
  if (!FState) return;
  // An abort that arrives before the request started would be lost: repeat it until
  // the thread has ended, which the engine's cut-off makes quick.
  for (;;) {
    {
      // The lock ends with this block because Abort takes the same mutex, which is not recursive.
      std::unique_lock<std::mutex> g(FState->Trava);
      if (FState->Ended) break;
    }
    Abort();
    std::unique_lock<std::mutex> g(FState->Trava);
    FState->Mudou.wait_for(g, std::chrono::milliseconds(50), [&] { return FState->Ended; });
  }
  // Ended is set shortly before the thread really returns, and join waits for the rest. Destroying
  // a std::thread that is still joinable would end the program.
  if (FState->Thread.joinable()) FState->Thread.join();
}

// Also true after Abort, which sets Terminated without an answer, so a caller still has to look at
// Response and ExceptMessage.
bool TDFeSendThread::Done() const {
  std::lock_guard<std::mutex> g(FState->Trava);
  return FState->Terminated || !FState->Response.empty() || !FState->ExceptMessage.empty();
}

std::string TDFeSendThread::Response() const {
  std::lock_guard<std::mutex> g(FState->Trava);
  return FState->Response;
}

std::string TDFeSendThread::ExceptMessage() const {
  std::lock_guard<std::mutex> g(FState->Trava);
  return FState->ExceptMessage;
}

void TDFeSendThread::Abort() {
  bool emAndamento;
  {
    std::lock_guard<std::mutex> g(FState->Trava);
    FState->Terminated = true;
    emAndamento = !FState->HttpDone;
  }
  // Called without holding Trava, which the thread needs to store its result and end.
  if (emAndamento) FState->SSLHttp->Abortar();
}

// Waits at most AMs and returns what Done would; the condition is tested before the wait, so a
// finished send returns at once.
bool TDFeSendThread::WaitDone(int AMs) {
  std::unique_lock<std::mutex> g(FState->Trava);
  return FState->Mudou.wait_for(g, std::chrono::milliseconds(AMs), [&] {
    return FState->Terminated || !FState->Response.empty() || !FState->ExceptMessage.empty();
  });
}

// ---------------------------------------------------------------------------------------
// TDFeSSLXmlSignClass

TDFeSSLXmlSignClass::TDFeSSLXmlSignClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}
TDFeSSLXmlSignClass::~TDFeSSLXmlSignClass() = default;

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&) {
  throw EVexaDFeException(ClassName() + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string& MsgErro) {
  MsgErro.clear();
  throw EVexaDFeException("\"Validar\" não suportado em: " + ClassName());
}

// Fallback for workers that give a single text: turns Validar's answer into a list of at most one
// entry. An exception from Validar passes through and leaves Erros empty.
bool TDFeSSLXmlSignClass::ValidarErros(const std::string& ConteudoXML, const std::string& ArqSchema,
                                       std::vector<TErroSchema>& Erros, const std::string& /*OrigemSchemas*/) {
  Erros.clear();
  std::string MsgErro;
  const bool ok = Validar(ConteudoXML, ArqSchema, MsgErro);
  if (!ok && MsgErro.empty()) MsgErro = "Erro indefinido, ao validar o Documento com o Schema";
  if (!ok) Erros.push_back(TErroSchema{"", MsgErro});
  return ok;
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string& MsgErro, const std::string&,
                                              const std::string&, const std::string&, const std::string&,
                                              const std::string&) {
  MsgErro.clear();
  throw EVexaDFeException("\"ValidarAssinatura\" não suportado em: " + ClassName());
}

// Searches the text instead of parsing it: the attribute must follow "SignatureMethod" after one
// space and stand in double quotes. What comes after the namespace is the name, so a value ending
// in "xmldsig-more#rsa-sha256" gives dgstSHA256.
TSSLDgst TDFeSSLXmlSignClass::GetSignDigestAlgorithm(const std::string& SignatureNode) const {
  auto metodo = [&](const std::string& prefixo) {
    const std::string chave = std::string("SignatureMethod Algorithm=\"") + prefixo;
    const size_t p = SignatureNode.find(chave);
    if (p == std::string::npos) return std::string();
    const size_t ini = p + chave.size();
    const size_t fim = SignatureNode.find('"', ini);
    return LowerCase(SignatureNode.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
  };
  std::string nome = metodo(CXmlDSigNamespace);
  // rsa-sha1 belongs to the first namespace, rsa-sha256 and rsa-sha512 to this one, so it is tried
  // when the first finds nothing.
  if (nome.empty()) nome = metodo("http://www.w3.org/2001/04/xmldsig-more#");
  if (nome.empty()) throw EVexaDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  if (nome == "rsa-sha1") return dgstSHA1;
  if (nome == "rsa-sha256") return dgstSHA256;
  if (nome == "rsa-sha512") return dgstSHA512;
  throw EVexaDFeException("Digest Algorithm, \"" + nome + "\" não suportado");
}

// ---------------------------------------------------------------------------------------
// TDFeSSL

TDFeSSL::TDFeSSL() { Clear(); }

TDFeSSL::~TDFeSSL() {
  if (FSSLCryptClass) {
    // An exception leaving a destructor would end the program, so an error while unloading is
    // dropped.
    try {
      FSSLCryptClass->DescarregarCertificado();
    } catch (...) {
    }
  }
  FSSLCryptClass.reset();
  FSSLHttpClass.reset();
  FSSLXmlSignClass.reset();
}

// Writes the fields directly, not through the setters, and then replaces the workers; the old
// crypt worker goes, and its certificate with it. The constructor relies on this to create the
// three workers, which many methods call without a null test. StorePath and AntesDeAssinar keep
// their values.
void TDFeSSL::Clear() {
  FURLPFX.clear();
  FArquivoPFX.clear();
  FDadosPFX.clear();
  FNumeroSerie.clear();
  FSenha.clear();
  FK.clear();
  ProxyHost.clear();
  ProxyPass.clear();
  ProxyPort.clear();
  ProxyUser.clear();
  NameSpaceURI.clear();
  SSLType = LT_TLSv1_2;
  SSLDgst = dgstSHA1;
  StoreLocation = slCurrentUser;
  StoreName = "My";
  TimeOut = 5000;
  TimeOutPorThread = false;
  TamanhoMaximoResposta = platform::DefaultMaxResponseBytes;
  UseCertificateHTTP = true;
  // Reset together with the workers: the setters return early on an equal value, so a field out of
  // step with its worker would block a later selection.
  FSSLCryptLib = cryNone;
  FSSLHttpLib = httpNone;
  FSSLXmlSignLib = xsNone;
  FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
  FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
  FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
}

// The new worker starts without a certificate, but the source fields remain, so the next use loads
// it again through the new library.
void TDFeSSL::SetSSLCryptLib(TSSLCryptLib AValue) {
  if (AValue == FSSLCryptLib) return;
  if (AValue == cryCapicom)
    throw EVexaDFeException("Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}");
  if (FSSLCryptClass) {
    try {
      FSSLCryptClass->DescarregarCertificado();
    } catch (...) {
    }
  }
  FSSLCryptClass.reset();
  switch (AValue) {
    case cryOpenSSL:
      FSSLCryptClass = std::make_unique<TDFeOpenSSL>(*this);
      break;
    case cryWinCrypt:
      FSSLCryptClass = std::make_unique<TDFeWinCrypt>(*this);
      break;
    default:
      FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
      break;
  }
  FSSLCryptLib = AValue;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib AValue) {
  if (AValue == FSSLHttpLib) return;
  FSSLHttpClass.reset();
  FSSLHttpLib = AValue;
  FSSLHttpClass = CriarSSLHttpClass(*this, AValue);
}

// Puts in an engine from outside; null is ignored. FSSLHttpLib does not change, so a send with
// TimeOutPorThread still builds its engine from that value and does not use this object.
void TDFeSSL::SetSSLHttpClass(std::unique_ptr<TDFeSSLHttpClass> AValue) {
  if (AValue) FSSLHttpClass = std::move(AValue);
}

// The unsupported choices raise before the reset, so the former worker and FSSLXmlSignLib stay as
// a pair.
void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib AValue) {
  if (AValue == FSSLXmlSignLib) return;
  switch (AValue) {
    case xsXmlSec:
      throw EVexaDFeException(
          "Suporte a \"xsXmlSec\" foi desativado por compilação {$DEFINE DFE_SEM_OPENSSL} ou {$DEFINE DFE_SEM_XMLSEC}");
    case xsMsXml:
      throw EVexaDFeException("Suporte a \"xsMsXml\" foi desativado por compilação {$DEFINE DFE_SEM_MSXML}");
    case xsMsXmlCapicom:
      throw EVexaDFeException(
          "Suporte a \"xsMsXmlCapicom\" disponível apenas em MSWINDOWS, e sem a diretiva de compilação {$DEFINE "
          "DFE_SEM_MSXML}");
    default:
      break;
  }
  FSSLXmlSignClass.reset();
  if (AValue == xsLibXml2)
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(*this);
  else
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
  FSSLXmlSignLib = AValue;
}

void TDFeSSL::DescarregarSeLido() {
  if (CertificadoLido()) DescarregarCertificado();
}

// Takes the place of serial number and bytes but leaves ArquivoPFX, which then serves as the local
// copy of the download. An empty value just empties the field: the other sources and the loaded
// certificate stay.
void TDFeSSL::SetURLPFX(const std::string& AValue) {
  if (AValue == FURLPFX) return;
  FURLPFX = AValue;
  if (AValue.empty()) return;
  FNumeroSerie.clear();
  FDadosPFX.clear();
  DescarregarSeLido();
}

void TDFeSSL::SetArquivoPFX(const std::string& AValue) {
  if (AValue == FArquivoPFX) return;
  FArquivoPFX = AValue;
  if (AValue.empty()) return;
  FNumeroSerie.clear();
  FDadosPFX.clear();
  DescarregarSeLido();
}

// Bytes replace the other three sources. The file and URL loaders call this themselves; since
// CarregarCertificado sets the flag at its end, DescarregarSeLido finds nothing to unload then.
void TDFeSSL::SetDadosPFX(const std::string& AValue) {
  if (AValue == FDadosPFX) return;
  FDadosPFX = AValue;
  if (AValue.empty()) return;
  FArquivoPFX.clear();
  FURLPFX.clear();
  FNumeroSerie.clear();
  DescarregarSeLido();
}

void TDFeSSL::SetNumeroSerie(const std::string& AValue) {
  if (AValue == FNumeroSerie) return;
  // Stored in capitals and without spaces: "1a 2b" is kept as "1A2B".
  FNumeroSerie = Trim(UpperCase(StringReplace(AValue, " ", "", true)));
  if (AValue.empty()) return;
  FArquivoPFX.clear();
  FDadosPFX.clear();
  FURLPFX.clear();
  DescarregarSeLido();
}

// StrCrypt undoes itself under the same key, so FSenha and FK have to change together.
std::string TDFeSSL::Senha() const { return StrCrypt(FSenha, FK); }

void TDFeSSL::SetSenha(const std::string& AValue) {
  // The new text is compared in encrypted form under the current key; an empty FK means that no
  // password has been set yet. The same password keeps the certificate loaded, another one gets a
  // fresh key and unloads it.
  if (!FK.empty() && StrCrypt(AValue, FK) == FSenha) return;
  FK = GerarChaveSenha();
  FSenha = StrCrypt(AValue, FK);
  DescarregarSeLido();
}

// A variable set to an empty text counts as not set, and without a home folder the path starts at
// the current one.
std::string TDFeSSL::DefaultStorePath() {
  if (const char* e = std::getenv("QUORVANE_CERT_STORE"); e && *e) return e;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/quorvane/certificados";
  const char* h = std::getenv("HOME");
  return std::string(h && *h ? h : ".") + "/.local/share/quorvane/certificados";
}

std::string TDFeSSL::PastaStore() const {
  std::string base = StorePath.empty() ? DefaultStorePath() : StorePath;
  if (StoreName.empty()) return base;
  // "certs" with StoreName "My" gives "certs/My", and "certs/" gives the same.
  if (!base.empty() && base.back() != '/') base += '/';
  return base + StoreName;
}

bool TDFeSSL::CertificadoLido() const { return FSSLCryptClass && FSSLCryptClass->CertificadoLido(); }

X509* TDFeSSL::CertificadoX509() { return FSSLCryptClass->GetCertificadoX509(); }
EVP_PKEY* TDFeSSL::ChavePrivada() { return FSSLCryptClass->GetChavePrivada(); }
std::vector<X509*> TDFeSSL::CadeiaX509() { return FSSLCryptClass->GetCadeiaX509(); }
std::string TDFeSSL::CertPFXData() { return FSSLCryptClass->GetCertPFXData(); }

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
void TDFeSSL::CarregarCertificadoSeNecessario() {
  if (!CertificadoLido()) CarregarCertificado();
}
void TDFeSSL::PrepararChave() { platform::PrepararChaveParaAssinar(ChavePrivada()); }
void TDFeSSL::DescarregarCertificado() {
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}

// The former certificate is unloaded even when the text is empty and false comes back.
bool TDFeSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  DescarregarCertificado();
  if (DadosX509Base64.empty()) return false;
  return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

std::string TDFeSSL::SelecionarCertificado() {
  const std::string serie = FSSLCryptClass->SelecionarCertificado();
  // An empty serial means nothing was chosen, and no load follows. The load reads the facade's
  // source fields, not this return value.
  if (!serie.empty()) CarregarCertificado();
  return serie;
}

void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

// Compares the owners of document and certificate. A number without 14 digits, such as a CPF, ends
// the check in silence on either side.
void TDFeSSL::ValidarCNPJCertificado(const std::string& CNPJDocumento) {
  const std::string doc = OnlyNumber(CNPJDocumento);
  if (doc.size() != 14) return;
  const std::string cert = OnlyNumber(CertCNPJ());
  if (cert.size() != 14) return;
  if (const std::string erro = ValidarCNPJ(doc); !erro.empty())
    throw EVexaDFeException::CreateDef("Erro CNPJ Documento: " + erro);
  // The first eight digits name the company and the rest the branch and check digits, so
  // 12345678000195 and 12345678000276 agree.
  if (doc.compare(0, 8, cert, 0, 8) != 0)
    throw EVexaDFeException::CreateDef("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

// --- XML signature and validation

std::string TDFeSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces, const std::string& IdSignature,
                             const std::string& IdAttr, const std::string& IdSignatureValue,
                             const std::string& AssinaturaApos) {
  // Kept aside so that a declaration lost or rewritten while signing can be put back below. Text
  // that is not UTF-8 gives none, and the signed text then stays as the worker made it.
  const std::string declaracao = XmlEhUTF8(ConteudoXML) ? ObtemDeclaracaoXML(ConteudoXML) : std::string();
  if (AntesDeAssinar) {
    std::string copia = ConteudoXML;
    AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
    // A handler that changes its copy has taken over the signing: its text is returned as it is,
    // without the worker and without the declaration step. An untouched copy lets the normal road
    // go on.
    if (copia != ConteudoXML) return copia;
  }
  std::string assinado = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                                   SelectionNamespaces, IdSignature, IdAttr, IdSignatureValue,
                                                   AssinaturaApos);
  if (!declaracao.empty()) {
    const std::string atual = ObtemDeclaracaoXML(assinado);
    if (atual.empty())
      assinado = declaracao + assinado;
    else if (atual != declaracao)
      assinado.replace(assinado.find(atual), atual.size(), declaracao);
  }
  return assinado;
}

// Unlike in Validar, a missing file is no error here: the call just prepares nothing.
void TDFeSSL::PrepararSchema(const std::string& ArqSchema) {
  std::error_code ec;
  if (ArqSchema.empty() || !std::filesystem::is_regular_file(ArqSchema, ec)) return;
  FSSLXmlSignClass->PrepararSchema(ArqSchema);
}

namespace {

// The schema file a validation needs: none named or none there raises.
void ExigirArquivoSchema(const std::string& ArqSchema) {
  if (ArqSchema.empty()) throw EVexaDFeException("Arquivo de Schema não especificado");
  std::error_code ec;
  if (!std::filesystem::exists(ArqSchema, ec))
    throw EVexaDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
}

}  // namespace

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
  MsgErro.clear();
  ExigirArquivoSchema(ArqSchema);
  return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::ValidarErros(const std::string& ConteudoXML, const std::string& ArqSchema,
                           std::vector<TErroSchema>& Erros, const std::string& OrigemSchemas) {
  Erros.clear();
  ExigirArquivoSchema(ArqSchema);
  return FSSLXmlSignClass->ValidarErros(ConteudoXML, ArqSchema, Erros, OrigemSchemas);
}

bool TDFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                  const std::string& infElement, const std::string& SignatureNode,
                                  const std::string& SelectionNamespaces, const std::string& IdSignature,
                                  const std::string& IdAttr) {
  MsgErro.clear();
  return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                               SelectionNamespaces, IdSignature, IdAttr);
}

// --- digests and signatures

std::string TDFeSSL::CalcHashBytes(const std::string& Dados, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                   bool Assina) {
  // The CalcHash overloads and CalcHashArquivo meet here, so empty input raises for each of them.
  if (Dados.empty()) throw EVexaDFeException("Stream vazio");
  const std::string bin = FSSLCryptClass->CalcHash(Dados, Digest, Assina);
  // A SHA-1 digest of 20 bytes comes out as 40 hexadecimal characters, as 28 in Base64 or as the
  // 20 raw bytes.
  switch (ModoSaida) {
    case outHexa:
      return ParaHexa(bin);
    case outBase64:
      return Trim(platform::Base64Encode(bin));
    default:
      return bin;
  }
}

std::string TDFeSSL::CalcHash(const std::string& BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                              bool Assina) {
  return CalcHashBytes(BinaryString, Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHash(TStream* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
  return CalcHashBytes(LerStream(AStream), Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                              TSSLHashOutput ModoSaida, bool Assina) {
  return CalcHashBytes(JuntarLinhas(AStringList), Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                     bool Assina) {
  std::ifstream in(NomeArquivo, std::ios::binary);
  if (!in) throw EVexaDFeException("Arquivo: " + NomeArquivo + " não encontrado");
  return CalcHashBytes(LerTudo(in), Digest, ModoSaida, Assina);
}

// Hash goes to the worker as received: no hexadecimal or Base64 is undone here, unlike the output
// side of CalcHashBytes.
bool TDFeSSL::ValidarHashBytes(const std::string& Dados, TSSLDgst Digest, const std::string& Hash, bool Assinado) {
  if (Dados.empty()) throw EVexaDFeException("Stream vazio");
  if (Hash.empty()) throw EVexaDFeException("Hash vazio");
  return FSSLCryptClass->ValidarHash(Dados, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const std::string& SourceString, TSSLDgst Digest, const std::string& Hash,
                          bool Assinado) {
  return ValidarHashBytes(SourceString, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(TStream* AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) {
  return ValidarHashBytes(LerStream(AStream), Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest, const std::string& Hash,
                          bool Assinado) {
  return ValidarHashBytes(JuntarLinhas(AStringList), Digest, Hash, Assinado);
}

std::string TDFeSSL::CalcHMAC(const std::string& BinaryString, const std::string& AKey, TSSLDgst Digest) {
  constexpr size_t kBloco = 64;
  const std::string chave = AKey.size() > kBloco ? FSSLCryptClass->CalcHash(AKey, Digest, false) : AKey;
  std::string ipad(kBloco, '\x36'), opad(kBloco, '\x5C');
  for (size_t i = 0; i < chave.size() && i < kBloco; ++i) {
    ipad[i] = static_cast<char>(ipad[i] ^ chave[i]);
    opad[i] = static_cast<char>(opad[i] ^ chave[i]);
  }
  const std::string interno = FSSLCryptClass->CalcHash(ipad + BinaryString, Digest, false);
  return FSSLCryptClass->CalcHash(opad + interno, Digest, false);
}

// --- HTTP

void TDFeSSL::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
  // Nothing is cleared first, so a body or header set earlier on the engine is still there for
  // this request; HTTPGet and HTTPPost call Clear before they start.
  FSSLHttpClass->HTTPMethod(AMethod, AURL);
}

std::string TDFeSSL::HTTPGet(const std::string& AURL) {
  FSSLHttpClass->Clear();
  FSSLHttpClass->HTTPMethod("GET", AURL);
  return FSSLHttpClass->DataResp;
}

std::string TDFeSSL::HTTPPost(const std::string& ADataToSend, const std::string& AURL) {
  FSSLHttpClass->Clear();
  FSSLHttpClass->DataReq = ADataToSend;
  FSSLHttpClass->HTTPMethod("POST", AURL);
  return FSSLHttpClass->DataResp;
}

std::string TDFeSSL::Enviar(std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                            const std::string& AMimeType, const std::string& AAuthorizationHeader,
                            bool AValidateReturnCode) {
  // Loaded on the calling thread before either road, so a load error reaches the caller as it is
  // and not as a failed send.
  if (UseCertificateHTTP) CarregarCertificadoSeNecessario();
  const std::string mime = AMimeType.empty() ? "application/soap+xml; charset=utf-8" : AMimeType;
  if (!TimeOutPorThread) {
    // The facade's engine holds the fields of one request at a time; the lock keeps a second
    // thread calling Enviar from overwriting them.
    std::lock_guard<std::mutex> trava(FHttpSendCriticalSection);
    return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mime, AAuthorizationHeader, AValidateReturnCode);
  }
  // On a thread of its own: whole seconds of TimeOut, then the request is given up.
  // This road sends no "Authorization" header and always checks the status.
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(TimeOut / 1000);
  std::string resposta, erro;
  {
    TDFeSendThread envio(this, FSSLHttpLib, ConteudoXML, AURL, ASoapAction, mime);
    while (!envio.Done() && std::chrono::steady_clock::now() <= prazo) envio.WaitDone(50);
    // Read before the block ends: the destructor then aborts and joins, and an answer that arrives
    // during that wait is not taken.
    resposta = envio.Response();
    erro = envio.ExceptMessage();
  }  // an unfinished send is cut off here
  // Tested before the answer, since a failed send leaves that empty too and would pass for a
  // time-out.
  if (!erro.empty()) throw EVexaDFeException("Erro na thread de envio: " + erro);
  if (resposta.empty()) throw EVexaDFeException("Timeout - Não foi possível obter a resposta do servidor");
  return resposta;
}

}  // namespace vexa
