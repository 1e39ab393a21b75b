/*
 * Turns an invoice into the flat "rps" document and supplies the cipher its fields go through.
 * GerarXml builds one TCifraISSMap from ChaveAutoriz, formats each value as plain text and hands
 * the plain and the enciphered forms to Cifrado, which checks the length of the first and writes
 * the second. Enciphering and deciphering share Aplicar, which works on whole blocks, so Texto
 * completes its input and Decifrar refuses a partial block.
 */
#include "ISSMap.GravarXml.hpp"

#include <openssl/evp.h>

#include <memory>

#include "VexaCertStore.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

constexpr const char* kID = "";
// The AES block size in bytes, the same for all three key lengths.
constexpr size_t kBloco = 16;
// The enciphered elements hold Base64 text: only the plain value's length is checked.
constexpr int16_t kSemLimite = 32767;

// Lets unique_ptr free the context on every way out of Aplicar, the early return included.
struct TLiberarContexto {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// The default case stands for 32 bytes, the one other length PrepararChave gives. OpenSSL reads as
// many key bytes as the cipher needs, so a shorter key must not reach it.
const EVP_CIPHER* CifraDoTamanho(size_t ATamanho) {
  switch (ATamanho) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    default: return EVP_aes_256_ecb();
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Cipher

TCifraISSMap::TCifraISSMap(std::string_view AChave) {
  if (AChave.empty()) throw EVexaNFSeException(std::string(Desc125));
  // Converted before it is sized: an accented letter counts as one Windows-1252 byte, and the byte
  // count chooses the AES variant.
  FChave = PrepararChave(NativeStringToAnsi(AChave));
}

// A 20-byte key gets four zero bytes and becomes 24 long; a 40-byte key is cut to 32, while a
// 16-byte key stays as it is.
std::string TCifraISSMap::PrepararChave(std::string_view AChaveAnsi) {
  std::string chave(AChaveAnsi.substr(0, 32));
  const size_t tamanho = chave.size() <= 16 ? 16 : chave.size() <= 24 ? 24 : 32;
  chave.resize(tamanho, '\0');
  return chave;
}

// ABlocos must be a multiple of kBloco long: with padding off, the final call fails on a partial
// block. On failure ASaida holds nothing usable, and both callers discard it.
bool TCifraISSMap::Aplicar(bool ACifrar, std::string_view ABlocos, std::string& ASaida) const {
  const std::unique_ptr<EVP_CIPHER_CTX, TLiberarContexto> ctx(EVP_CIPHER_CTX_new());
  // One block more than the input, the room OpenSSL asks for when it deciphers.
  ASaida.assign(ABlocos.size() + kBloco, '\0');
  int n = 0, fim = 0;
  auto* saida = reinterpret_cast<unsigned char*>(ASaida.data());
  // The null test comes first, so no later call gets a missing context. ECB takes no
  // initialisation vector, hence the null argument. Padding is turned off because OpenSSL would
  // otherwise add its own padding bytes, and on deciphering would demand them where this format
  // has zeros.
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), CifraDoTamanho(FChave.size()), nullptr,
                        reinterpret_cast<const unsigned char*>(FChave.data()), nullptr, ACifrar ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      EVP_CipherUpdate(ctx.get(), saida, &n, reinterpret_cast<const unsigned char*>(ABlocos.data()),
                       static_cast<int>(ABlocos.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), saida + n, &fim) != 1)
    return false;
  ASaida.resize(static_cast<size_t>(n + fim));
  return true;
}

std::string TCifraISSMap::Texto(std::string_view AValor) const {
  if (AValor.empty()) return {};
  std::string bloco = NativeStringToAnsi(AValor);
  // Rounds up to whole blocks: 10 bytes become 16, 16 stay 16 with no extra block, and 17 become
  // 32.
  bloco.resize((bloco.size() + kBloco - 1) / kBloco * kBloco, '\0');
  std::string cifrado;
  if (!Aplicar(true, bloco, cifrado))
    throw EVexaNFSeException("Erro ao cifrar com AES: " + platform::UltimoErroOpenSSL());
  return platform::Base64Encode(cifrado);
}

// True means that the blocks were whole and went through OpenSSL. With no padding to check,
// another key gives different text and not a failure.
bool TCifraISSMap::Decifrar(std::string_view ABase64, std::string& ATexto) const {
  ATexto.clear();
  if (ABase64.empty()) return true;
  const std::string cifrado = platform::Base64Decode(ABase64);
  std::string bloco;
  if (cifrado.empty() || cifrado.size() % kBloco != 0 || !Aplicar(false, cifrado, bloco)) {
    // Decifrar reports failure by its result alone, so the OpenSSL queue is emptied and a later
    // error message does not pick up this one.
    platform::LimparErrosOpenSSL();
    return false;
  }
  // The zero bytes that completed the last block.
  const size_t fimTexto = bloco.find_last_not_of('\0');
  // A block of nothing but zeros has no last character to find and gives an empty text.
  bloco.resize(fimTexto == std::string::npos ? 0 : fimTexto + 1);
  ATexto = AnsiToNativeString(bloco);
  return true;
}

// AObrigatorio decides what zero looks like: ",00" when required, empty when not.
std::string TCifraISSMap::TextoValor(double AValor, bool AObrigatorio) {
  if (AValor <= 0 && !AObrigatorio) return {};
  return FormatFloat("#.00", AValor, DefaultFormatSettings());
}

// In this format "nn" is the minutes, and the T is quoted because a bare one would be taken as a
// time specifier.
std::string TCifraISSMap::TextoDataHora(TDateTime AValor) {
  return AValor > 0 ? FormatDateTime("yyyy-mm-dd'T'hh:nn:ss", AValor) : std::string();
}

// ---------------------------------------------------------------------------------------
// Writer

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSMap::Cifrado(std::string_view ATag, int AMax, bool ASempre,
                                                     const std::string& APlano, const std::string& ACifrado) {
  // The plain text is measured because its encipherment is longer: a 19-character date fills 32
  // bytes, which make 44 Base64 characters.
  if (LengthNativeString(APlano) > AMax) wAlerta(kID, ATag, "", "Tamanho maior que o máximo permitido");
  return AddNode(tcStr, kID, ATag, 1, kSemLimite, ASempre ? 1 : 0, ACifrado);
}

bool TNFSeW_ISSMap::GerarXml() {
  if (!NFSe) throw EVexaNFSeException("TNFSeW_ISSMap.GerarXml: NFSe não informada");
  // Built before anything is cleared, so a missing key raises while the previous document and
  // alerts are still in place.
  const TCifraISSMap cifra(ChaveAutoriz);
  Configuracao();
  ListaDeAlertas.clear();
  Document().Clear();
  TVexaXmlNode* rps = Document().SetRootElement(CreateElement("rps"));

  const TNFSe& f = *NFSe;
  const TDadosServico& s = f.Servico;
  const TValores& v = s.Valores;
  const TDadosPrestador& p = f.Prestador;
  const TDadosTomador& t = f.Tomador;

  auto Texto = [&](std::string_view ATag, int AMax, bool ASempre, const std::string& AValor) {
    rps->AppendChild(Cifrado(ATag, AMax, ASempre, AValor, cifra.Texto(AValor)));
  };
  // The element is written even for an empty amount; AObrigatorio affects its text and not its
  // presence.
  auto Valor = [&](std::string_view ATag, int AMax, double AValor, bool AObrigatorio) {
    Texto(ATag, AMax, true, TCifraISSMap::TextoValor(AValor, AObrigatorio));
  };
  auto DataHora = [&](std::string_view ATag, TDateTime AValor) {
    Texto(ATag, 19, true, TCifraISSMap::TextoDataHora(AValor));
  };

  // The configured line-break text and real line breaks both become the provider's.
  const std::string descricao = ChangeLineBreak(TrocarQuebraDeLinha(s.Discriminacao), QuebraDeLinhaProvedor());

  Valor("aliquota", 5, v.Aliquota, false);
  Texto("status", 10, true, "normal");
  Texto("cepPrestador", 8, true, p.Endereco.CEP);
  Texto("cepTomador", 8, true, t.Endereco.CEP);
  Texto("cidadePrestador", 100, true, p.Endereco.xMunicipio);
  Texto("cidadeTomador", 100, true, t.Endereco.xMunicipio);
  Texto("codigoServicoPrestado", 5, true, s.ItemListaServico);
  Texto("cpfCnpjPrestador", 14, true, p.IdentificacaoPrestador.CpfCnpj);
  Texto("cpfCnpjTomador", 14, true, t.IdentificacaoTomador.CpfCnpj);
  // The same number is written again below as "numeroNFSE", a separate element because XML names
  // are case-sensitive. The reader takes the second when the first is empty.
  Texto("numeroNfse", 15, true, f.Numero);
  DataHora("dataHoraEmissao", f.DataEmissaoRps);
  Texto("descServico", 4000, true, descricao);
  Texto("emailPrestador", 60, false, p.Contato.Email);
  Texto("emailTomador", 60, false, t.Contato.Email);
  Texto("enderecoPrestador", 120, true, p.Endereco.Endereco);
  Texto("enderecoTomador", 120, true, t.Endereco.Endereco);
  Texto("estadoPrestador", 2, true, p.Endereco.UF);
  Texto("estadoTomador", 2, true, t.Endereco.UF);
  Texto("ieRgPrestador", 30, false, p.IdentificacaoPrestador.InscricaoEstadual);
  Texto("ieRgTomador", 30, false, t.IdentificacaoTomador.InscricaoEstadual);
  Texto("imPrestador", 30, false, p.IdentificacaoPrestador.InscricaoMunicipal);
  Texto("imTomador", 30, false, t.IdentificacaoTomador.InscricaoMunicipal);
  // ChaveAcesso is a different value from ChaveAutoriz, the cipher key, and the reader of this
  // document does not read it back.
  rps->AppendChild(AddNodeCredencial(kID, "Key", 1, 19, 1, ChaveAcesso));
  Texto("localExecucao", 32, true, s.MunicipioPrestacaoServico);
  Texto("motivoCancelamento", 500, false, f.MotivoCancelamento);
  Texto("nomeRazaoPrestador", 120, true, p.RazaoSocial);
  Texto("nomeRazaoTomador", 120, true, t.RazaoSocial);
  Texto("numeroRPS", 19, true, f.IdentificacaoRps.Numero);
  // Every value other than stRetencao is written as "N", so the reader can restore only stRetencao
  // or stNormal.
  Texto("retidoNaFonte", 1, true, v.IssRetido == stRetencao ? "S" : "N");
  Texto("servicoPrestado", 1000, false, s.xItemListaServico);
  Valor("valorBaseCalculo", 15, v.BaseCalculo, false);
  // Deductions and credit are required amounts: zero is written as ",00", where a zero "valorIss"
  // is left empty.
  Valor("valorDeducoes", 15, v.ValorDeducoes, true);
  Valor("valorIss", 15, v.ValorIss, false);
  Valor("valorNota", 15, v.ValorLiquidoNfse, false);
  Texto("naturezaOperacao", 100, true, NaturezaOperacaoToStr(f.NaturezaOperacao));
  Valor("valorCredito", 15, f.ValorCredito, true);
  Texto("numeroNFSE", 19, true, f.Numero);
  DataHora("dataHoraEmissaoRPS", f.DataEmissaoRps);
  // The batch number travels in this element, and LerXmlRpsCifrado reads it back into NumeroLote;
  // the two must change together.
  Texto("resposta", 3, true, f.NumeroLote);
  return true;
}

}  // namespace vexa
