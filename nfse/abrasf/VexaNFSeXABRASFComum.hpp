// What the ABRASF providers of both versions share in building their requests as text
// and in reading the answers: element text, the answer step frame (X201 / X999), the
// cancellation proof and the substitution mark of a returned NFS-e. Children of the
// answers are read with the core's Filho, LerStr, ... (VexaNFSeXXmlFilhos.hpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaBase.hpp"
#include "VexaNFSeXXmlFilhos.hpp"

namespace vexa {

class TVexaDFe;
class TVexaNFSeX;
class TVexaXmlNode;
class TVexaXmlDocument;
class TNFSeWebserviceResponse;

namespace abrasf {

// The NFS-e component that owns the provider; EVexaNFSeException "Componente VexaNFSeX
// não informado" for any other owner.
TVexaNFSeX& Componente(TVexaDFe* Owner);

// A value of the outside world as element text or attribute value: '&', '<', '>' and
// quotes escaped, so a name with "&" or "<" cannot break or change the message;
// ordinary values stay as they are.
std::string Valor(std::string_view Texto);

// "<Prefixo + Tag Atributos>" + Conteudo + "</Prefixo + Tag>" (Conteudo as it is).
std::string Elemento(const std::string& Prefixo, const std::string& Tag, const std::string& Conteudo,
                     const std::string& Atributos = "");

// One answer step over the parsed answer: X201 for an empty answer; text that does not
// parse becomes X999 "Resposta ilegível da prefeitura: " + what came (the response's
// ResumoRetorno, when it has one) + ": " + the parser's message, any
// other exception while reading X215 "Erro ao Ler o Retorno: " + its message (a missing
// catalogue value its own item, AdicionarErroLeitura).
void LerResposta(TNFSeWebserviceResponse& Response, const std::function<void(TVexaXmlNode* Root)>& Ler);
// The same, the parse keeping the elements of these local names closed, so that an
// answer carrying many of them is never built whole at once: Ler opens each one it reads
// with Aberto, whatever the answer's size. Without names, an answer of up to
// kRespostaLidaInteira bytes is built whole (nothing is closed; Aberto then gives each
// element itself).
void LerResposta(TNFSeWebserviceResponse& Response, const std::vector<std::string>& Fechados,
                 const std::function<void(TVexaXmlNode* Root)>& Ler);
// ANo itself when the parse built it whole; otherwise (a closed element) its text as
// received parsed into AParte, whose root element is given. Either reads, and keeps, the
// same document.
TVexaXmlNode* Aberto(TVexaXmlNode* ANo, TVexaXmlDocument& AParte);

// The proof of a confirmed cancellation, kept as "<request Id>-procCancNFSe.xml":
//   <Cancelamento><Envio><![CDATA[ the request as sent ]]></Envio>
//   the answer's element holding the confirmation and the municipality's signature, as
//   received (DocumentoRecebido) </Cancelamento>
// The proof's root declares no namespace, so the confirmation keeps exactly the
// namespaces it had and its signature verifies in the proof. The request (with our
// signature) is kept byte for byte as character data: the confirmation echoes it with
// the same Id, and one document cannot hold two elements with one Id.
struct TComprovanteCancelamento {
  std::string Nome;  // "<Id>-procCancNFSe"
  std::string Xml;
};
// AIdAttr names the Id attribute of the request's "InfPedidoCancelamento"; without one
// there, the name comes from AIdResposta (the Id the answer echoes), else from the
// NFS-e number.
TComprovanteCancelamento ComprovanteCancelamento(const std::string& Envio, const std::string& AIdAttr,
                                                 const TVexaXmlNode& AConfirmacao, const std::string& AIdResposta,
                                                 const std::string& ANumeroNFSe);

// "NfseSubstituicao"/"SubstituicaoNfse"/"NfseSubstituidora" of ANode gives
// NumNotaSubstituidora and DescSituacao "Nota Substituida"; nothing without
// "NfseSubstituicao".
void LerMarcaSubstituicao(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response);

// The declaration group of an "InfNfse" (version 2): "DeclaracaoPrestacaoServico", or
// "Rps" when that is missing, and its "InfDeclaracaoPrestacaoServico"; nullptr when either
// is missing.
TVexaXmlNode* InfDeclaracao(const TVexaXmlNode* InfNfse);
// The provider's CPF/CNPJ an "InfNfse" states: its declaration's "Prestador" (version
// 2), else its "PrestadorServico"/"IdentificacaoPrestador"; under either, "CpfCnpj"'s
// "Cnpj" or "Cpf", or "Cnpj" itself (version 1). Empty when it states none.
std::string PrestadorDaNfse(const TVexaXmlNode* InfNfse);

}  // namespace abrasf
}  // namespace vexa
