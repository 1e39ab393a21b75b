// The crypt worker of the "system store" selection: the certificate store is a folder of
// PFX files (TDFeSSL::PastaStore), searched by serial number, listed and chosen on the
// console; digests and signatures as the OpenSSL worker, with this worker's own texts.
// Hardware tokens (A3) are not served.
#pragma once

#include <string>

#include "VexaDFeOpenSSL.hpp"

namespace vexa {

class TDFeWinCrypt : public TDFeOpenSSL {
public:
  explicit TDFeWinCrypt(TDFeSSL& ADFeSSL);

  std::string ClassName() const override { return "TDFeWinCrypt"; }

  void CarregarCertificadoDeDadosPFX() override;
  void CarregarCertificadoDeNumeroSerie() override;
  void LerInfoCertificadoCarregado() override;
  std::string SelecionarCertificado() override;
  void LerCertificadosStore() override;
  std::string CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina) override;
  bool ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) override;
  bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

protected:
  const EVP_MD* ObterDigest(TSSLDgst Digest) override;

private:
  void VerificarStore();
};

}  // namespace vexa
