// Certificates over OpenSSL 3: PFX (PKCS #12) import and export, the fields of an X.509
// certificate as the fiscal-document layer reads them, and the certificate store, which
// is a folder of PFX files opened with the configured password. Hardware tokens are not
// served. OpenSSL's legacy provider is loaded so that PFX files protected with RC2 or
// 3DES (the usual export of older systems) open.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

namespace vexa::platform {

struct X509Free {
  void operator()(X509* p) const;
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* p) const;
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

// Loads the default and legacy providers once per process (thread-safe); they are
// released at exit, before OpenSSL's own clean-up. Returns false when the legacy
// provider is missing (old PFX files then fail to open). Opening a PFX loads them when
// the file needs the old algorithms; nothing else does, since loading the legacy module
// costs a run more than it ever serves when every file uses the current ones.
bool IniciarProvedoresOpenSSL();

// "Error: <code> - <text>" of the oldest error in OpenSSL's error queue (emptied after);
// "Error: 0 - " with an empty queue.
std::string UltimoErroOpenSSL();
void LimparErrosOpenSSL();

// Base64 of RFC 4648 (standard alphabet, '=' padding, no line breaks).
std::string Base64Encode(std::string_view dados);
// Decodes Base64; blanks and line breaks are ignored; invalid text gives the empty text.
std::string Base64Decode(std::string_view texto);

enum class TResultadoPfx { Ok, NaoEhPfx, SenhaErrada, SemChavePrivada };

struct TConteudoPfx {
  X509Ptr Certificado;           // the end certificate: the one that matches the key
  EvpPkeyPtr Chave;              // its private key
  std::vector<X509Ptr> Cadeia;   // the other certificates of the file
};

// Opens PFX bytes with the password (an empty password also tries "no password").
TResultadoPfx AbrirPfx(std::string_view dados, const std::string& senha, TConteudoPfx& saida);

// Makes the key's first private-key operation now (once per key in the process), so
// that the first document signed with it costs what the next ones cost. Failures are
// left for the signing to report.
void PrepararChaveParaAssinar(EVP_PKEY* chave);

// Exports certificate, key and chain as PFX bytes protected by the password
// (AES-256 and SHA-256 MAC). Empty on failure.
std::string ExportarPfx(X509* cert, EVP_PKEY* chave, const std::vector<X509*>& cadeia, const std::string& senha);

// Reads a DER certificate; nullptr on bad data.
X509Ptr LerCertificadoDER(std::string_view der);

// --- fields of a certificate
// Serial number as the DER content bytes of the integer (a leading 00 kept), most
// significant first, two upper-case hexadecimal digits each.
std::string NumeroSerieHex(const X509* cert);
std::string ImpressaoDigitalSHA1(const X509* cert);  // upper-case hexadecimal
// Distinguished names in one line, relative names in the certificate's order joined by ", ".
std::string NomeSujeito(const X509* cert);
std::string NomeEmissor(const X509* cert);
// Validity limits in UTC seconds since 1970 (0 when unreadable).
std::time_t InicioValidade(const X509* cert);
std::time_t FimValidade(const X509* cert);
std::string CertificadoDER(const X509* cert);
// Value bytes of the first subject-alternative-name otherName with the object
// identifier oid (e.g. "2.16.76.1.3.3"): the content of an OCTET STRING, UTF8String,
// PrintableString or IA5String; empty when absent.
std::string OutroNomeSAN(const X509* cert, const char* oid);

// --- the folder store
// PFX files (".pfx" or ".p12", any case) of the folder, in name order. Empty when the folder
// does not exist.
std::vector<std::string> ArquivosPfxDaPasta(const std::string& pasta);

struct TCertificadoDaPasta {
  std::string Arquivo;
  TConteudoPfx Conteudo;
};

// Every PFX of the folder that opens with the password (the others are skipped), in
// name order. ASenhaRecusada, when given, counts the files that refused the password.
std::vector<TCertificadoDaPasta> LerPastaCertificados(const std::string& pasta, const std::string& senha,
                                                      int* ASenhaRecusada = nullptr);

}  // namespace vexa::platform
