#include "VexaCertStore.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace vexa::platform {

void X509Free::operator()(X509* p) const { X509_free(p); }
void EvpPkeyFree::operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }

namespace {

struct BioFree {
  void operator()(BIO* b) const { BIO_free_all(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

BioPtr BioDe(std::string_view dados) {
  return BioPtr(BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size())));
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string r;
  r.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    r += d[p[i] >> 4];
    r += d[p[i] & 15];
  }
  return r;
}

std::string NomeUmaLinha(const X509_NAME* nome) {
  if (!nome) return {};
  BioPtr bio(BIO_new(BIO_s_mem()));
  // RFC 2253 escaping but in the certificate's order, ", " between names, UTF-8 kept.
  const unsigned long flags = (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) | XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_SN;
  if (X509_NAME_print_ex(bio.get(), nome, 0, flags) < 0) return {};
  char* p = nullptr;
  long n = BIO_get_mem_data(bio.get(), &p);
  return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

std::time_t Tempo(const ASN1_TIME* t) {
  if (!t) return 0;
  std::tm tm{};
  if (ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  return timegm(&tm);
}

}  // namespace

namespace {
OSSL_PROVIDER* gProvedorPadrao = nullptr;
OSSL_PROVIDER* gProvedorLegado = nullptr;
std::atomic<bool> gProvedoresIniciados{false};

// Registered after the providers were loaded, so it runs before OpenSSL's own clean-up
// (exit handlers run in the reverse order of their registration).
void LiberarProvedoresOpenSSL() {
  if (gProvedorLegado) OSSL_PROVIDER_unload(gProvedorLegado);
  if (gProvedorPadrao) OSSL_PROVIDER_unload(gProvedorPadrao);
  gProvedorLegado = gProvedorPadrao = nullptr;
}
}  // namespace

bool IniciarProvedoresOpenSSL() {
  static std::once_flag once;
  std::call_once(once, [] {
    gProvedorPadrao = OSSL_PROVIDER_load(nullptr, "default");
    gProvedorLegado = OSSL_PROVIDER_load(nullptr, "legacy");
    ERR_clear_error();
    std::atexit(&LiberarProvedoresOpenSSL);
    gProvedoresIniciados = true;
  });
  return gProvedorLegado != nullptr;
}

std::string UltimoErroOpenSSL() {
  unsigned long e = ERR_get_error();
  char buf[1024] = {0};
  if (e) ERR_error_string_n(e, buf, sizeof buf);
  ERR_clear_error();
  return "Error: " + std::to_string(e) + " - " + buf;
}

void LimparErrosOpenSSL() { ERR_clear_error(); }

std::string Base64Encode(std::string_view dados) {
  if (dados.empty()) return {};
  std::string r(4 * ((dados.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                          reinterpret_cast<const unsigned char*>(dados.data()), static_cast<int>(dados.size()));
  r.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return r;
}

std::string Base64Decode(std::string_view texto) {
  std::string limpo;
  limpo.reserve(texto.size());
  for (char c : texto)
    if (!std::isspace(static_cast<unsigned char>(c))) limpo += c;
  if (limpo.empty() || limpo.size() % 4 != 0) return {};
  std::string r(limpo.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                          reinterpret_cast<const unsigned char*>(limpo.data()), static_cast<int>(limpo.size()));
  if (n < 0) return {};
  size_t tam = static_cast<size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (limpo.size() >= 1 && limpo[limpo.size() - 1] == '=') --tam;
  if (limpo.size() >= 2 && limpo[limpo.size() - 2] == '=') --tam;
  r.resize(tam);
  return r;
}

namespace {

// Whether the last error of OpenSSL's queue is a PFX whose MAC the password does not
// verify.
bool FalhaDoMac() {
  const unsigned long e = ERR_peek_last_error();
  return ERR_GET_LIB(e) == ERR_LIB_PKCS12 && ERR_GET_REASON(e) == PKCS12_R_MAC_VERIFY_FAILURE;
}

TResultadoPfx DecodificarPfx(std::string_view dados, const std::string& senha, TConteudoPfx& saida) {
  saida = TConteudoPfx{};
  BioPtr bio = BioDe(dados);
  PKCS12* p12 = bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr;
  if (!p12) return TResultadoPfx::NaoEhPfx;
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> guarda(p12, PKCS12_free);

  // PKCS12_parse checks the file's MAC with the password first (an empty password may
  // also mean "none"), so the password is verified once: each check runs thousands of
  // key-derivation rounds. A file of the old algorithms (RC2, 3DES) opens once the
  // legacy provider is loaded.
  EVP_PKEY* chave = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* ca = nullptr;
  ERR_clear_error();
  int ok = PKCS12_parse(p12, senha.c_str(), &chave, &cert, &ca);
  if (ok <= 0 && !FalhaDoMac() && !gProvedoresIniciados && IniciarProvedoresOpenSSL()) {
    ERR_clear_error();
    ok = PKCS12_parse(p12, senha.c_str(), &chave, &cert, &ca);
  }
  ERR_clear_error();
  if (ok <= 0) return TResultadoPfx::SenhaErrada;
  saida.Chave.reset(chave);
  saida.Certificado.reset(cert);
  for (int i = 0; ca && i < sk_X509_num(ca); ++i) saida.Cadeia.emplace_back(sk_X509_value(ca, i));
  sk_X509_free(ca);  // the certificates now belong to saida
  if (!saida.Chave || !saida.Certificado) return TResultadoPfx::SemChavePrivada;
  return TResultadoPfx::Ok;
}

// Another holder of the same certificate, key and chain (each object counts one more
// reference).
TConteudoPfx Partilhar(const TConteudoPfx& c) {
  TConteudoPfx r;
  if (c.Certificado && X509_up_ref(c.Certificado.get())) r.Certificado.reset(c.Certificado.get());
  if (c.Chave && EVP_PKEY_up_ref(c.Chave.get())) r.Chave.reset(c.Chave.get());
  for (const X509Ptr& x : c.Cadeia)
    if (x && X509_up_ref(x.get())) r.Cadeia.emplace_back(x.get());
  return r;
}

// The PFX files opened in this process, by the digest of their bytes and of the
// password (an HMAC under a key drawn for the process: the password itself is not
// kept). Decoding a PFX runs thousands of key-derivation rounds; a component opening a
// certificate another one already opened takes it from here. A file that changed has
// other bytes and is decoded again; a wrong password never matches an entry.
class TCachePfx {
public:
  static TCachePfx& Instancia() {
    static TCachePfx c;
    return c;
  }
  // The entry's key; empty when no key can be made (nothing is then kept).
  std::string Chave(std::string_view dados, const std::string& senha) const {
    if (!FUsavel) return {};
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    std::string k;
    if (!EVP_Digest(dados.data(), dados.size(), d, &n, EVP_sha256(), nullptr)) return {};
    k.assign(reinterpret_cast<const char*>(d), n);
    if (!HMAC(EVP_sha256(), FSegredo, sizeof FSegredo, reinterpret_cast<const unsigned char*>(senha.data()),
              senha.size(), d, &n))
      return {};
    k.append(reinterpret_cast<const char*>(d), n);
    return k;
  }
  bool Obter(const std::string& Chave, TConteudoPfx& saida) {
    std::lock_guard<std::mutex> g(FMutex);
    for (auto it = FEntradas.begin(); it != FEntradas.end(); ++it)
      if (it->first == Chave) {
        saida = Partilhar(it->second);
        FEntradas.splice(FEntradas.begin(), FEntradas, it);
        return true;
      }
    return false;
  }
  void Guardar(const std::string& Chave, const TConteudoPfx& c) {
    std::lock_guard<std::mutex> g(FMutex);
    for (const auto& e : FEntradas)
      if (e.first == Chave) return;
    FEntradas.emplace_front(Chave, Partilhar(c));
    while (FEntradas.size() > kMaxEntradas) FEntradas.pop_back();
  }

private:
  static constexpr size_t kMaxEntradas = 8;
  TCachePfx() {
    if (RAND_bytes(FSegredo, sizeof FSegredo) != 1) FUsavel = false;
  }
  unsigned char FSegredo[32] = {};
  bool FUsavel = true;
  std::mutex FMutex;
  std::list<std::pair<std::string, TConteudoPfx>> FEntradas;
};

}  // namespace

void PrepararChaveParaAssinar(EVP_PKEY* chave) {
  // OpenSSL builds a private key's blinding values at the key's first private-key
  // operation; for an RSA-2048 key that costs more than a dozen signatures. The key
  // signs a short text once here, and is marked so that another holder of the same key
  // (a second component) does not do it again.
  static const int marca = EVP_PKEY_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  if (!chave || marca < 0 || EVP_PKEY_get_ex_data(chave, marca) != nullptr) return;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const int tamanho = EVP_PKEY_get_size(chave);
  if (ctx && tamanho > 0 && EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave) == 1) {
    static const unsigned char texto[] = "Quorvane";
    std::string assinatura(static_cast<size_t>(tamanho), '\0');
    size_t n = assinatura.size();
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &n, texto, sizeof texto - 1);
  }
  static int feita = 1;
  EVP_PKEY_set_ex_data(chave, marca, &feita);
  ERR_clear_error();  // a key that cannot sign is reported when it is used
}

TResultadoPfx AbrirPfx(std::string_view dados, const std::string& senha, TConteudoPfx& saida) {
  TCachePfx& cache = TCachePfx::Instancia();
  const std::string chave = cache.Chave(dados, senha);
  if (!chave.empty() && cache.Obter(chave, saida)) return TResultadoPfx::Ok;
  const TResultadoPfx r = DecodificarPfx(dados, senha, saida);
  if (r == TResultadoPfx::Ok && !chave.empty()) cache.Guardar(chave, saida);
  return r;
}

std::string ExportarPfx(X509* cert, EVP_PKEY* chave, const std::vector<X509*>& cadeia, const std::string& senha) {
  if (!cert) return {};
  STACK_OF(X509)* ca = sk_X509_new_null();
  for (X509* c : cadeia) sk_X509_push(ca, c);
  PKCS12* p12 = PKCS12_create(senha.c_str(), nullptr, chave, cert, ca, NID_aes_256_cbc, NID_aes_256_cbc,
                              PKCS12_DEFAULT_ITER, -1, 0);
  sk_X509_free(ca);
  if (!p12) return {};
  PKCS12_set_mac(p12, senha.c_str(), -1, nullptr, 0, PKCS12_DEFAULT_ITER, EVP_sha256());
  unsigned char* buf = nullptr;
  int n = i2d_PKCS12(p12, &buf);
  PKCS12_free(p12);
  std::string r;
  if (n > 0) r.assign(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  OPENSSL_free(buf);
  return r;
}

X509Ptr LerCertificadoDER(std::string_view der) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* c = der.empty() ? nullptr : d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (!c) ERR_clear_error();
  return X509Ptr(c);
}

std::string NumeroSerieHex(const X509* cert) {
  if (!cert) return {};
  const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
  unsigned char* der = nullptr;
  int n = i2d_ASN1_INTEGER(serial, &der);
  std::string r;
  if (n > 2) {
    // Skip the tag and the length octets.
    const unsigned char* p = der;
    long len = 0;
    int tag = 0, cls = 0;
    if (!(ASN1_get_object(&p, &len, &tag, &cls, n) & 0x80)) r = Hex(p, static_cast<size_t>(len));
  }
  OPENSSL_free(der);
  return r;
}

std::string ImpressaoDigitalSHA1(const X509* cert) {
  if (!cert) return {};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!X509_digest(cert, EVP_sha1(), md, &n)) return {};
  return Hex(md, n);
}

std::string NomeSujeito(const X509* cert) { return cert ? NomeUmaLinha(X509_get_subject_name(cert)) : ""; }
std::string NomeEmissor(const X509* cert) { return cert ? NomeUmaLinha(X509_get_issuer_name(cert)) : ""; }
std::time_t InicioValidade(const X509* cert) { return cert ? Tempo(X509_get0_notBefore(cert)) : 0; }
std::time_t FimValidade(const X509* cert) { return cert ? Tempo(X509_get0_notAfter(cert)) : 0; }

std::string CertificadoDER(const X509* cert) {
  if (!cert) return {};
  unsigned char* buf = nullptr;
  int n = i2d_X509(cert, &buf);
  std::string r;
  if (n > 0) r.assign(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  OPENSSL_free(buf);
  return r;
}

std::string OutroNomeSAN(const X509* cert, const char* oid) {
  if (!cert) return {};
  ASN1_OBJECT* alvo = OBJ_txt2obj(oid, 1);
  if (!alvo) return {};
  std::string r;
  auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; nomes && i < sk_GENERAL_NAME_num(nomes) && r.empty(); ++i) {
    const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
    if (g->type != GEN_OTHERNAME || OBJ_cmp(g->d.otherName->type_id, alvo) != 0) continue;
    const ASN1_TYPE* v = g->d.otherName->value;
    if (!v) continue;
    switch (v->type) {
      case V_ASN1_OCTET_STRING:
      case V_ASN1_UTF8STRING:
      case V_ASN1_PRINTABLESTRING:
      case V_ASN1_IA5STRING:
      case V_ASN1_VISIBLESTRING: {
        const ASN1_STRING* s = v->value.asn1_string;
        r.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), static_cast<size_t>(ASN1_STRING_length(s)));
        // The value ends at its first zero byte.
        if (auto z = r.find('\0'); z != std::string::npos) r.resize(z);
        break;
      }
      default:
        break;
    }
  }
  GENERAL_NAMES_free(nomes);
  ASN1_OBJECT_free(alvo);
  ERR_clear_error();
  return r;
}

std::vector<std::string> ArquivosPfxDaPasta(const std::string& pasta) {
  namespace fs = std::filesystem;
  std::vector<std::string> r;
  std::error_code ec;
  if (pasta.empty() || !fs::is_directory(pasta, ec)) return r;
  for (const auto& e : fs::directory_iterator(pasta, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".pfx" || ext == ".p12") r.push_back(e.path().string());
  }
  std::sort(r.begin(), r.end());
  return r;
}

std::vector<TCertificadoDaPasta> LerPastaCertificados(const std::string& pasta, const std::string& senha,
                                                      int* ASenhaRecusada) {
  std::vector<TCertificadoDaPasta> r;
  if (ASenhaRecusada) *ASenhaRecusada = 0;
  for (const std::string& arq : ArquivosPfxDaPasta(pasta)) {
    BioPtr bio(BIO_new_file(arq.c_str(), "rb"));
    if (!bio) continue;
    std::string dados;
    char buf[4096];
    int n;
    while ((n = BIO_read(bio.get(), buf, sizeof buf)) > 0) dados.append(buf, static_cast<size_t>(n));
    TCertificadoDaPasta item;
    item.Arquivo = arq;
    const TResultadoPfx resultado = AbrirPfx(dados, senha, item.Conteudo);
    if (resultado == TResultadoPfx::Ok)
      r.push_back(std::move(item));
    else if (resultado == TResultadoPfx::SenhaErrada && ASenhaRecusada)
      ++*ASenhaRecusada;
  }
  ERR_clear_error();
  return r;
}

}  // namespace vexa::platform
