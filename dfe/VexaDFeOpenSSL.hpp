// Crypt worker over OpenSSL's libcrypto: certificates from PFX bytes (file, download or
// DadosPFX), digests, RSA PKCS#1 v1.5 signatures and their verification.
#pragma once

#include <string>
#include <vector>

#include "VexaCertStore.hpp"
#include "VexaDFeSSL.hpp"

namespace vexa {

// "Error: <code> - <text>" of OpenSSL's last error.
std::string GetLastOpenSSLError();

class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
  explicit TDFeOpenSSL(TDFeSSL& ADFeSSL);
  ~TDFeOpenSSL() override;

  std::string ClassName() const override { return "TDFeOpenSSL"; }

  // The facade's DadosPFX, or (certificate from the folder store) the loaded certificate,
  // key and chain exported as PFX with the facade's password.
  std::string GetCertPFXData() override;
  void CarregarCertificadoDeDadosPFX() override;
  void Clear() override;
  std::string Versao() override;
  std::string CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina) override;
  bool ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) override;
  void DescarregarCertificado() override;
  bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

  X509* GetCertificadoX509() override;
  EVP_PKEY* GetChavePrivada() override;
  std::vector<X509*> GetCadeiaX509() override;

  std::string OpenSSLVersion();

  // Fills a record from a certificate (Tipo tpcA1: only software keys are served).
  static void LerDadosCertificado(TDadosCertificado& Dados, const X509* cert);

protected:
  // The OpenSSL digest of the selection; raises with the worker's own text when missing.
  virtual const EVP_MD* ObterDigest(TSSLDgst Digest);
  // Takes the opened PFX as the loaded certificate and fills the record.
  void AssumirConteudo(platform::TConteudoPfx&& conteudo);
  // Fills the worker's record from the certificate.
  void GetCertInfo(const X509* cert) { LerDadosCertificado(FpDadosCertificado, cert); }
  // Private key of a loaded certificate for signing (loads when none).
  EVP_PKEY* ChaveParaAssinar();

  platform::TConteudoPfx FConteudo;  // certificate, private key, chain
  std::string FVersion;
};

}  // namespace vexa
