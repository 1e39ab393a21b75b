/*
 * Serves certificates from a folder of PFX files or from PFX data in memory, and wraps the hashing
 * of the base class. Both loading routes end by moving the opened content into FConteudo, which
 * the information and signing methods then read. Console selection lists the folder, stores the
 * chosen serial number in FpDFeSSL and leaves the loading by that number to a separate method.
 * Hash calls first check that the digest is available, then delegate to TDFeOpenSSL and add an
 * error code to the text of its exceptions.
 */
#include "VexaDFeWinCrypt.hpp"

#include <filesystem>
#include <iostream>
#include <string>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// The mask keeps the low 32 bits, as unsigned long may have 64, so the result is exactly eight
// digits; 0 gives "00000000".
std::string Hex8(unsigned long v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08lX", v & 0xFFFFFFFFUL);
  return buf;
}

// " , erro: $XXXXXXXX" with the last library error.
std::string SufixoErro() {
  // Takes the newest queued error, then empties the queue so that older entries cannot show up in
  // a later message. With an empty queue the suffix ends in $00000000.
  const unsigned long e = ERR_peek_last_error();
  ERR_clear_error();
  return " , erro: $" + Hex8(e);
}

constexpr unsigned long kNaoSuportaAlgoritmo = 0x80090008UL;

std::string FormatarData(TDateTime d) {
  // Day 25569 maps to second 0, which prints as 01/01/1970; 25570.5 gives 129600 seconds and
  // prints 02/01/1970. Adding 0.5 rounds to the nearest second, and gmtime_r applies no time zone
  // shift.
  const auto t = static_cast<std::time_t>((d - 25569.0) * 86400.0 + 0.5);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%d/%m/%Y", &tm);
  return buf;
}

}  // namespace

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL& ADFeSSL) : TDFeOpenSSL(ADFeSSL) {}

void TDFeWinCrypt::VerificarStore() {
  if (FpDFeSSL.StoreLocation == slSmartCard)
    throw EVexaDFeException(
        "Certificados A3 (cartão ou token) não são suportados nesta plataforma. Exporte o certificado A1 "
        "(arquivo PFX) e use ArquivoPFX, DadosPFX ou a pasta de certificados.");
  // The error_code overload does not throw on a file system error; a missing or unreadable path
  // just gives false and ends in the exception below.
  std::error_code ec;
  if (!std::filesystem::is_directory(FpDFeSSL.PastaStore(), ec))
    throw EVexaDFeException("TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL.StoreName +
                            " Location: " + std::to_string(static_cast<int>(FpDFeSSL.StoreLocation)));
}

void TDFeWinCrypt::CarregarCertificadoDeDadosPFX() {
  platform::TConteudoPfx conteudo;
  // The file is opened into a local object, and each failure throws before the move, so FConteudo
  // keeps its earlier content unless the result is Ok.
  switch (platform::AbrirPfx(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha(), conteudo)) {
    case platform::TResultadoPfx::NaoEhPfx:
      throw EVexaDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    case platform::TResultadoPfx::SenhaErrada:
      throw EVexaDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
    case platform::TResultadoPfx::SemChavePrivada:
      throw EVexaDFeException("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
    case platform::TResultadoPfx::Ok:
      break;
  }
  FConteudo = std::move(conteudo);
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie() {
  VerificarStore();
  const std::string serie = FpDFeSSL.NumeroSerie();
  int senhaRecusada = 0;
  auto abertos = platform::LerPastaCertificados(FpDFeSSL.PastaStore(), FpDFeSSL.Senha(), &senhaRecusada);
  for (auto& item : abertos) {
    // The serial numbers are compared as text, so the configured one must have the same form as
    // the output of NumeroSerieHex. The first match wins and its content is moved out of the list.
    if (platform::NumeroSerieHex(item.Conteudo.Certificado.get()) == serie) {
      FConteudo = std::move(item.Conteudo);
      return;
    }
  }
  // No file opens with the password and some refused it: the certificate sought is
  // likely among them (its serial number cannot be read without the password).
  if (abertos.empty() && senhaRecusada > 0) throw EVexaDFeException("Senha do certificado inválida.");
  throw EVexaDFeException("Certificado Série: \"" + serie + "\", não encontrado!");
}

void TDFeWinCrypt::LerInfoCertificadoCarregado() {
  if (!FConteudo.Certificado) throw EVexaDFeException("Certificado Digital não Carregado!");
  GetCertInfo(FConteudo.Certificado.get());
}

void TDFeWinCrypt::LerCertificadosStore() {
  // Cleared before the folder check, so a failed check leaves an empty list rather than the
  // previous entries.
  FpListaCertificados.Clear();
  VerificarStore();
  for (const auto& item : platform::LerPastaCertificados(FpDFeSSL.PastaStore(), FpDFeSSL.Senha())) {
    TDadosCertificado* d = FpListaCertificados.New();
    LerDadosCertificado(*d, item.Conteudo.Certificado.get());
    // Set after LerDadosCertificado so that this value stands, whatever that call stored.
    d->Tipo = tpcDesconhecido;
  }
}

// The current certificate is unloaded before anything is listed, so cancelling does not bring it
// back. An empty result means an empty list, end of input, or an answer that is not a number in
// range.
std::string TDFeWinCrypt::SelecionarCertificado() {
  DescarregarCertificado();
  LerCertificadosStore();
  std::ostream& out = FpDFeSSL.ConsoleOut ? *FpDFeSSL.ConsoleOut : std::cout;
  std::istream& in = FpDFeSSL.ConsoleIn ? *FpDFeSSL.ConsoleIn : std::cin;
  out << "Selecione um Certificado\n";
  if (FpListaCertificados.Count() == 0) {
    out << "Nenhum certificado encontrado em " << FpDFeSSL.PastaStore() << "\n";
    return {};
  }
  out << "Selecione o Certificado que deseja utilizar:\n";
  for (int i = 0; i < FpListaCertificados.Count(); ++i) {
    const TDadosCertificado* d = FpListaCertificados.Objects(i);
    out << (i + 1) << " - " << d->RazaoSocial << " | CNPJ/CPF: " << d->CNPJ << " | Série: " << d->NumeroSerie
        << " | Validade: " << FormatarData(d->DataVenc) << "\n";
  }
  out << "Número (vazio para cancelar): " << std::flush;
  std::string linha;
  if (!std::getline(in, linha)) return {};
  int escolha = 0;
  // The menu counts from 1 and the list from 0: with three entries "2" picks Objects(1), while
  // "0", "4" or a blank line cancels.
  if (!TryStrToInt(Trim(linha), escolha) || escolha < 1 || escolha > FpListaCertificados.Count()) return {};
  const std::string serie = FpListaCertificados.Objects(escolha - 1)->NumeroSerie;
  FpDFeSSL.SetNumeroSerie(serie);
  return serie;
}

const EVP_MD* TDFeWinCrypt::ObterDigest(TSSLDgst Digest) {
  const char* nome = nullptr;
  switch (Digest) {
    case dgstMD2: nome = "md2"; break;
    case dgstMD4: nome = "md4"; break;
    case dgstMD5: nome = "md5"; break;
    case dgstSHA:
    case dgstSHA1: nome = "sha1"; break;
    case dgstSHA256: nome = "sha256"; break;
    case dgstSHA512: nome = "sha512"; break;
    default:
      throw EVexaDFeException("Digest " + SSLDgstToStr(Digest) + " não suportado em " + ClassName());
  }
  const EVP_MD* md = EVP_get_digestbyname(nome);
  // A digest the library lacks (MD2; MD4 without the legacy provider).
  EVP_MD* buscado = md ? EVP_MD_fetch(nullptr, nome, nullptr) : nullptr;
  if (!buscado) {
    // Drops the errors of the failed fetch, so that SufixoErro does not report them later; this
    // message carries a fixed code instead.
    ERR_clear_error();
    throw EVexaDFeException("O Provedor de Criptografia não suporta o algoritmo: " + SSLDgstToStr(Digest) +
                            " , erro: $" + Hex8(kNaoSuportaAlgoritmo));
  }
  // The fetched object served only as a test and is released here. The returned md comes from the
  // library's own table, and callers must not free it.
  EVP_MD_free(buscado);
  return md;
}

std::string TDFeWinCrypt::CalcHash(const std::string& AStream, TSSLDgst Digest, bool Assina) {
  // Called before the key is loaded and outside the try block, so an unsupported digest fails
  // early and its message, which already has a code, gets no second suffix.
  const EVP_MD* md = ObterDigest(Digest);
  (void)md;
  if (Assina) {
    // Signing needs the private key, so it is loaded on demand and checked again; a plain digest
    // skips this and needs no certificate.
    if (!FConteudo.Chave) CarregarCertificadoSeNecessario();
    if (!FConteudo.Chave) throw EVexaDFeException("Certificado não pode ser carregado po MS CryptoAPI");
  }
  try {
    return TDFeOpenSSL::CalcHash(AStream, Digest, Assina);
  } catch (const EVexaDFeException& e) {
    throw EVexaDFeException(std::string(e.what()) + SufixoErro());
  }
}

bool TDFeWinCrypt::ValidarHash(const std::string& AStream, TSSLDgst Digest, const std::string& Hash,
                               bool Assinado) {
  // Called only for its exception on an unsupported digest; the returned pointer is not needed.
  ObterDigest(Digest);
  try {
    return TDFeOpenSSL::ValidarHash(AStream, Digest, Hash, Assinado);
  } catch (const EVexaDFeException& e) {
    throw EVexaDFeException(std::string(e.what()) + SufixoErro());
  }
}

bool TDFeWinCrypt::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  // The result of the base call is not used; success is judged by whether a subject name was
  // filled in.
  TDFeOpenSSL::CarregarCertificadoPublico(DadosX509Base64);
  if (FConteudo.Certificado) FpDadosCertificado.Tipo = tpcDesconhecido;
  return !FpDadosCertificado.SubjectName().empty();
}

}  // namespace vexa
