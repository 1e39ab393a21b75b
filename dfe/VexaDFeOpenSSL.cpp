/*
 * Holds the certificate, private key and chain in FConteudo and uses them through OpenSSL to hash,
 * sign and verify. The content comes from a PFX or, without a key, from a public certificate in
 * Base64; the getters load it on first need. Loading replaces FConteudo and then passes the
 * certificate to GetCertInfo. Pointers handed out stay owned by FConteudo, so they last only until
 * it is replaced or unloaded.
 */
#include "VexaDFeOpenSSL.hpp"

#include <ctime>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// UTC seconds to a local date-time value (days since 30/12/1899).
TDateTime ParaDataLocal(std::time_t t) {
  // Zero stays zero instead of becoming a date in 1970.
  if (t == 0) return 0;
  std::tm tm{};
  localtime_r(&t, &tm);
  // The offset is the one in force at that instant. With t = 43200 and an offset of -10800, 32400
  // / 86400 = 0.375, so the result is 25569.375, which is 09:00 on 01/01/1970.
  return static_cast<double>(t + tm.tm_gmtoff) / 86400.0 + 25569.0;
}

// CNPJ from the ICP-Brasil other name 2.16.76.1.3.3 (its first 14 characters), else the
// CPF inside 2.16.76.1.3.1 (11 characters from the 9th: after the birth date).
std::string CNPJDasExtensoes(const X509* cert) {
  std::string v = Trim(platform::OutroNomeSAN(cert, "2.16.76.1.3.3"));
  if (!v.empty()) return Copy(v, 1, 14);
  v = Trim(platform::OutroNomeSAN(cert, "2.16.76.1.3.1"));
  if (!v.empty()) return Copy(v, 9, 11);
  return {};
}

// Lets unique_ptr free the context on every way out, including the exceptions of CalcHash and
// ValidarHash.
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::string GetLastOpenSSLError() { return platform::UltimoErroOpenSSL(); }

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL& ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) { Clear(); }

TDFeOpenSSL::~TDFeOpenSSL() { FConteudo = platform::TConteudoPfx{}; }

void TDFeOpenSSL::Clear() {
  TDFeSSLCryptClass::Clear();
  FVersion.clear();
}

std::string TDFeOpenSSL::OpenSSLVersion() {
  if (FVersion.empty()) FVersion = OpenSSL_version(OPENSSL_VERSION);
  return FVersion;
}

std::string TDFeOpenSSL::Versao() { return OpenSSLVersion(); }

// The move comes first because GetCertInfo must receive the certificate that FConteudo now owns.
void TDFeOpenSSL::AssumirConteudo(platform::TConteudoPfx&& conteudo) {
  FConteudo = std::move(conteudo);
  GetCertInfo(FConteudo.Certificado.get());
}

// PFX data already set in the facade is returned as it is. Otherwise a new PFX is built from the
// loaded certificate, key and chain under the facade's password, which is impossible when only a
// public certificate is loaded.
std::string TDFeOpenSSL::GetCertPFXData() {
  if (!FpDFeSSL.DadosPFX().empty()) return FpDFeSSL.DadosPFX();
  GetCertificadoX509();
  if (!FConteudo.Chave) throw EVexaDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
  return platform::ExportarPfx(FConteudo.Certificado.get(), FConteudo.Chave.get(), GetCadeiaX509(),
                               FpDFeSSL.Senha());
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX() {
  // Opening into a local keeps the current content untouched when the data or the password is
  // wrong.
  platform::TConteudoPfx conteudo;
  if (platform::AbrirPfx(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha(), conteudo) != platform::TResultadoPfx::Ok)
    throw EVexaDFeException("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada\r\n" +
                            GetLastOpenSSLError());
  AssumirConteudo(std::move(conteudo));
}

void TDFeOpenSSL::LerDadosCertificado(TDadosCertificado& FpDadosCertificado, const X509* cert) {
  // Clearing before the null test makes a null certificate yield an empty record rather than the
  // old data.
  FpDadosCertificado.Clear();
  if (!cert) return;
  FpDadosCertificado.NumeroSerie = platform::NumeroSerieHex(cert);
  FpDadosCertificado.ThumbPrint = platform::ImpressaoDigitalSHA1(cert);
  FpDadosCertificado.SetSubjectName(platform::NomeSujeito(cert));
  // The extensions are only a fallback for a CNPJ still empty after SetSubjectName, so this line
  // must stay below that call.
  if (FpDadosCertificado.CNPJ.empty()) FpDadosCertificado.CNPJ = CNPJDasExtensoes(cert);
  FpDadosCertificado.DataVenc = ParaDataLocal(platform::FimValidade(cert));
  FpDadosCertificado.DataInicioValidade = ParaDataLocal(platform::InicioValidade(cert));
  FpDadosCertificado.SetIssuerName(platform::NomeEmissor(cert));
  FpDadosCertificado.DERBase64 = platform::Base64Encode(platform::CertificadoDER(cert));
  // Only software keys (PFX) are served here.
  FpDadosCertificado.Tipo = tpcA1;
}

void TDFeOpenSSL::DescarregarCertificado() {
  FConteudo = platform::TConteudoPfx{};
  TDFeSSLCryptClass::DescarregarCertificado();
}

// Unloads first, so a text that does not decode to a certificate returns false and leaves nothing
// loaded. On success there is still no key: verifying works with this certificate, but signing
// triggers a new load.
bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  DescarregarCertificado();
  platform::X509Ptr cert = platform::LerCertificadoDER(platform::Base64Decode(DadosX509Base64));
  if (!cert) return false;
  FConteudo.Certificado = std::move(cert);
  GetCertInfo(FConteudo.Certificado.get());
  return true;
}

X509* TDFeOpenSSL::GetCertificadoX509() {
  if (!FConteudo.Certificado) CarregarCertificadoSeNecessario();
  return FConteudo.Certificado.get();
}

EVP_PKEY* TDFeOpenSSL::GetChavePrivada() {
  if (!FConteudo.Chave) CarregarCertificadoSeNecessario();
  return FConteudo.Chave.get();
}

std::vector<X509*> TDFeOpenSSL::GetCadeiaX509() {
  // The test looks at the certificate and not at the chain, since a loaded PFX may have no chain
  // at all. The vector holds borrowed pointers that the caller must not free.
  if (!FConteudo.Certificado) CarregarCertificadoSeNecessario();
  std::vector<X509*> r;
  for (const auto& c : FConteudo.Cadeia) r.push_back(c.get());
  return r;
}

const EVP_MD* TDFeOpenSSL::ObterDigest(TSSLDgst Digest) {
  // Indexed by the value of TSSLDgst, so the order must match the enumeration. A digest that the
  // OpenSSL in use does not offer, as can happen with md2, comes back null and raises below.
  static const char* nomes[] = {"md2", "md4", "md5", "rmd160", "sha", "sha1", "sha256", "sha512"};
  const char* nome = Digest <= dgstSHA512 ? nomes[Digest] : "";
  const EVP_MD* md = EVP_get_digestbyname(nome);
  if (!md) throw EVexaDFeException(std::string("Erro ao carregar Digest: ") + nome + "\r\n" + GetLastOpenSSLError());
  return md;
}

EVP_PKEY* TDFeOpenSSL::ChaveParaAssinar() {
  if (!FConteudo.Chave) CarregarCertificado();
  return FConteudo.Chave.get();
}

// Returns raw bytes, not hexadecimal or Base64: the digest of AStream, or with Assina the
// signature over that digest made with the private key.
std::string TDFeOpenSSL::CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina) {
  EVP_PKEY* chave = Assina ? ChaveParaAssinar() : nullptr;
  const EVP_MD* md = ObterDigest(Digest);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  std::string r;
  if (Assina) {
    size_t tam = 0;
    // The last call has no buffer and only asks for the largest possible signature size.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, chave) != 1 ||
        EVP_DigestSignUpdate(ctx.get(), AStream.data(), AStream.size()) != 1 ||
        EVP_DigestSignFinal(ctx.get(), nullptr, &tam) != 1)
      throw EVexaDFeException("Erro ao assinar com o Certificado: " + GetLastOpenSSLError());
    r.resize(tam);
    if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(r.data()), &tam) != 1)
      throw EVexaDFeException("Erro ao assinar com o Certificado: " + GetLastOpenSSLError());
    // The second call sets the real length, which can be below the maximum: an ECDSA P-256
    // signature may take 70 bytes of the 72 announced. Without this cut, stray zero bytes would
    // end the signature.
    r.resize(tam);
  } else {
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned int tam = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), AStream.data(), AStream.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), buf, &tam) != 1)
      throw EVexaDFeException("Erro ao calcular Digest: " + GetLastOpenSSLError());
    r.assign(reinterpret_cast<char*>(buf), tam);
  }
  return r;
}

bool TDFeOpenSSL::ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) {
  if (Assinado && !FConteudo.Certificado) CarregarCertificado();
  // Unsigned, Hash must be the raw digest as CalcHash returns it; signed, it is the raw signature.
  if (!Assinado) return CalcHash(AStream, Digest, false) == Hash;
  const EVP_MD* md = ObterDigest(Digest);
  // This key is borrowed from the certificate and must not be freed here.
  EVP_PKEY* publica = X509_get0_pubkey(FConteudo.Certificado.get());
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || !publica || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, publica) != 1)
    throw EVexaDFeException("Erro ao verificar a assinatura: " + GetLastOpenSSLError());
  // Gives 1 for a match, 0 for a mismatch and possibly a negative value on error; the last two
  // both return false.
  const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(Hash.data()), Hash.size(),
                                  reinterpret_cast<const unsigned char*>(AStream.data()), AStream.size());
  // A failed check leaves entries in OpenSSL's error queue, which could otherwise surface in the
  // message of a later, unrelated failure.
  ERR_clear_error();
  return ok == 1;
}

}  // namespace vexa
