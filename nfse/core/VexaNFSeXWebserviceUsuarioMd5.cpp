/*
 * Builds and sends SOAP calls whose body is a single element holding the operation, the user's
 * credentials and the escaped request. A call enters through Chamar, which takes the credential
 * elements from DadosUsuario and hands the finished body to the inherited Executar. DadosUsuario
 * and MascararCredenciais both get the digest from HashSenha, so the text that is sent and the
 * text that is masked stay the same.
 */
#include "VexaNFSeXWebserviceUsuarioMd5.hpp"

#include <openssl/evp.h>

#include <utility>

#include "VexaCertStore.hpp"
#include "VexaDFe.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

TVexaNFSeXWebserviceUsuarioMd5::TVexaNFSeXWebserviceUsuarioMd5(TVexaDFe* AOwner, TMetodo AMetodo,
                                                               const std::string& AURL, const std::string& ANameSpace,
                                                               std::string AElemento, std::string ASoapAction)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"),
      FNameSpace(ANameSpace),
      FElemento(std::move(AElemento)),
      FSoapAction(std::move(ASoapAction)) {}

std::string TVexaNFSeXWebserviceUsuarioMd5::HashSenha(const std::string& ASenha) {
  // OpenSSL directly: the component's crypt library may be one without digests.
  const std::string dados = NativeStringToAnsi(ASenha);
  // Sized for the largest digest OpenSSL knows; MD5 fills 16 bytes, reported in tamanho, which
  // become 32 digits.
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  if (EVP_Digest(dados.data(), dados.size(), md, &tamanho, EVP_md5(), nullptr) != 1)
    throw EVexaDFeException("Erro ao calcular o MD5 da senha: " + platform::UltimoErroOpenSSL());
  // The length is passed explicitly because a digest may contain zero bytes, which would end a C
  // string early.
  return LowerCase(AsciiToHex(std::string_view(reinterpret_cast<const char*>(md), tamanho)));
}

std::string TVexaNFSeXWebserviceUsuarioMd5::DadosUsuario() const {
  const TVexaNFSeXWebserviceDados d = Dados();
  return "<nfse:Usuario>" + EscaparTextoXml(d.WSUser) + "</nfse:Usuario><nfse:Senha>" + HashSenha(d.WSSenha) +
         "</nfse:Senha>";
}

std::string TVexaNFSeXWebserviceUsuarioMd5::MascararCredenciais(const std::string& ATexto) {
  // The digest first: masking the password first could cut into it.
  const std::string r = StringReplace(ATexto, HashSenha(Dados().WSSenha), "********", rfReplaceAll);
  return TVexaNFSeXWebserviceSoap11::MascararCredenciais(r);
}

std::string TVexaNFSeXWebserviceUsuarioMd5::Chamar(const char* AOperacao, const std::string& AMSG) {
  FPMsgOrig = AMSG;
  // FElemento forms both the start and the end tag, so it must be a bare name without attributes.
  // AOperacao goes in unescaped and must not be null.
  const std::string corpo = "<" + FElemento + "><nfse:Operacao>" + AOperacao + "</nfse:Operacao>" + DadosUsuario() +
                            "<nfse:Webxml>" + EscaparTextoXml(AMSG) + "</nfse:Webxml></" + FElemento + ">";
  return Executar(FSoapAction, corpo, {}, {"xmlns:nfse=\"" + ParseText(FNameSpace, false) + "\""});
}

}  // namespace vexa
