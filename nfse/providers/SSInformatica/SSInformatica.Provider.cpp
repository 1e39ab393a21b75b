/*
 * Describes the family on top of the standard ABRASF version 2 one and builds the security header
 * its requests carry. The provider hands its clock and nonce source to each client it creates; the
 * client then reads the time, draws a nonce and formats the header anew whenever GetCabecalhoSoap
 * is called.
 */
#include "SSInformatica.Provider.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "VexaCertStore.hpp"
#include "VexaClock.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaSSInformatica() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // Only the tmGerar row gets its own answer tags; the other operations keep the standard ones.
  for (TOperacaoFamilia& o : f.Operacoes)
    if (o.Metodo == tmGerar) o.Respostas = {"outputXML", "nfseDadosMsg", "GerarNfseResposta"};
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverPrefixosDesnecessarios}};
  // The token's user and the CNPJ its password is made of.
  f.EmitenteExigido = {&TEmitenteConfNFSe::WSUser, &TEmitenteConfNFSe::CNPJ};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin};
  c.Assinar = {&TConfigAssinar::Rps};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSSInformatica203> RegSSInformatica(proSSInformatica,
                                                                                               {ve203});

// Exclusive bound: the largest nonce is 99999998.
constexpr std::uint32_t kLimiteNonce = 99999999;

std::string Base64Sha1(const std::string& ADados) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  // The digest is encoded from its 20 raw bytes, not from hexadecimal text, which gives 28 Base64
  // characters.
  if (EVP_Digest(ADados.data(), ADados.size(), md, &tamanho, EVP_sha1(), nullptr) != 1)
    throw EVexaNFSeException("Falha ao calcular o SHA-1 do UsernameToken.");
  return platform::Base64Encode(std::string_view(reinterpret_cast<const char*>(md), tamanho));
}

}  // namespace

std::uint32_t SortearNonceSeguro() {
  // Values at or above the largest multiple of the bound are drawn again.
  constexpr std::uint64_t faixa = std::uint64_t{1} << 32;
  // 2^32 leaves 94967338 when divided by the bound, so the limit is 4199999958 and the draws from
  // there up are rejected. Without that, the remainders below 94967338 would come up 43 times in
  // the full range and the others 42.
  constexpr std::uint64_t teto = faixa - faixa % kLimiteNonce;
  for (;;) {
    unsigned char b[4];
    if (RAND_bytes(b, sizeof b) != 1) throw EVexaNFSeException("Falha ao sortear o nonce do UsernameToken.");
    // The bytes are widened before the shift, since a high byte moved 24 places would overflow a
    // signed int.
    const std::uint64_t v = (std::uint64_t{b[0]} << 24) | (std::uint64_t{b[1]} << 16) | (std::uint64_t{b[2]} << 8) | b[3];
    if (v < teto) return static_cast<std::uint32_t>(v % kLimiteNonce);
  }
}

std::string CabecalhoWSSecuritySSInformatica(const std::string& AUsuario, const std::string& ACNPJ,
                                              std::uint32_t ANonce, const std::string& ACriacao) {
  const std::string nonce = platform::Base64Encode(std::to_string(ANonce));
  const std::string senha = platform::Base64Encode(ACNPJ);
  // The hash covers the Base64 texts, not the raw values, in this order and with the same creation
  // text sent below. Nonce 12345 enters as "MTIzNDU=".
  const std::string id = Base64Sha1(nonce + ACriacao + senha);
  return std::string("<wsse:Security soapenv:mustUnderstand=\"1\" xmlns:wsse=\"") + CNameSpaceWSSecurityExt +
         "\" xmlns:wsu=\"" + CNameSpaceWSSecurityUtil + "\"><wsse:UsernameToken wsu:Id=\"UsernameToken-" + id +
         "\"><wsse:Username>" + abrasf::Valor(AUsuario) + "</wsse:Username><wsse:Password Type=\"" +
         CTipoSenhaWSSecurityTexto + "\">" + senha + "</wsse:Password><wsse:Nonce EncodingType=\"" +
         CTipoNonceWSSecurityBase64 + "\">" + nonce + "</wsse:Nonce><wsu:Created>" + abrasf::Valor(ACriacao) +
         "</wsu:Created></wsse:UsernameToken></wsse:Security>";
}

std::string TVexaNFSeXWebserviceSSInformatica203::GetCabecalhoSoap() { return GetDadosUsuario(); }

std::string TVexaNFSeXWebserviceSSInformatica203::GetDadosUsuario() {
  std::string cnpj, uf;
  // With a configuration of another type the CNPJ and state stay empty and the header is still
  // built.
  if (auto* cfg = dynamic_cast<TConfiguracoesNFSe*>(FPConfiguracoes)) {
    cnpj = cfg->Geral().Emitente().CNPJ;
    uf = cfg->WebServices().UF();
    // The offset follows the component's time-zone setting, as the writers' dates do.
    TimeZoneConf().Assign(cfg->WebServices().TimeZoneConf());
  }
  // Read once, so that the time and its offset belong to the same instant.
  const TDateTime agora = (Relogio != nullptr ? *Relogio : platform::SystemClock()).Now();
  const std::string criacao = FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", agora) + GetUTC(uf, agora);
  // The remainder keeps a supplied source within the bound too: 100000000 becomes 1.
  const std::uint32_t nonce = Sorteio ? Sorteio() % kLimiteNonce : SortearNonceSeguro();
  return CabecalhoWSSecuritySSInformatica(Dados().WSUser, cnpj, nonce, criacao);
}

const TFamiliaABRASF& TVexaNFSeProviderSSInformatica203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSSInformatica();
  return f;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderSSInformatica203::CriarCliente(TMetodo AMetodo,
                                                                                       const std::string& AURL) {
  auto cliente = TVexaNFSeProviderFamilia::CriarCliente(AMetodo, AURL);
  // The cast is unchecked and relies on the family template creating the client type named as its
  // third parameter.
  auto& ss = static_cast<TVexaNFSeXWebserviceSSInformatica203&>(*cliente);
  // Copied at creation, so a later change in the provider does not reach this client. The clock is
  // not owned and must outlive it.
  ss.Relogio = Relogio;
  ss.Sorteio = Sorteio;
  return cliente;
}

}  // namespace vexa
