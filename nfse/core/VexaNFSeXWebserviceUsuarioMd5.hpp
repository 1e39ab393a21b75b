// The SOAP 1.1 client of the services that take every request through one operation
// element ("nfse:Nfse.Execute", "nfse:ExecuteRequest", ...) holding the operation's
// number ("nfse:Operacao"), the user ("nfse:Usuario", escaped), the password as the
// lower-case hexadecimal MD5 digest of its Windows-1252 bytes ("nfse:Senha") and the
// request document escaped whole as text ("nfse:Webxml"); the envelope binds the prefix
// "nfse" to the service's namespace. The digest is as good as the password to these
// services: the masking of saved files and log lines hides it as well. The AssessorPublico
// and Smart4 families' clients are built on it.
#pragma once

#include <string>

#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaNFSeXWebserviceUsuarioMd5 : public TVexaNFSeXWebserviceSoap11 {
public:
  // ANameSpace: the namespace bound to "nfse"; AElemento: the operation element
  // ("nfse:..."); ASoapAction: the SOAP action of every call (may be empty).
  TVexaNFSeXWebserviceUsuarioMd5(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                 const std::string& ANameSpace, std::string AElemento, std::string ASoapAction);

  // The base masking, and the password digest as well.
  std::string MascararCredenciais(const std::string& ATexto) override;

  // "<nfse:Usuario>" + the user (escaped) + "</nfse:Usuario><nfse:Senha>" + the
  // password digest + "</nfse:Senha>".
  std::string DadosUsuario() const;
  // The MD5 digest (RFC 1321) of the password's Windows-1252 bytes as 32 lower-case
  // hexadecimal digits; an empty password gives the digest of no bytes.
  static std::string HashSenha(const std::string& ASenha);

protected:
  // The call of operation AOperacao carrying AMSG (kept as the request's message).
  std::string Chamar(const char* AOperacao, const std::string& AMSG);

private:
  std::string FNameSpace;
  std::string FElemento;
  std::string FSoapAction;
};

}  // namespace vexa
