// What a municipality sends is kept intact.
//
// Every document the library takes out of an answer - the answer element the web-service
// client hands to the provider, each NFS-e, cancellation confirmation or event a provider
// keeps or saves - goes through DocumentoRecebido, in every provider family, present and
// to come. It gives the element as a document of its own: byte for byte as received,
// with every namespace in scope declared on its start tag, so that the municipality's
// signature (and the issuer's, inside the NFS-e) still verifies with `xmlsec1 --verify`
// and the file is the one the company must keep. Never take such a document with
// OuterXml (it drops the namespaces declared above the element) nor rebuild it as text.
//
// An answer that carries its document as text inside an element (escaped, or in a CDATA
// section) is decoded exactly one level, by the XML parser: CarregarDocumentoInterno.
// Text that is already well-formed XML is never decoded again, so "&lt;" in a
// description comes back as '<' and nothing else changes (TextoParaLeitura).
#pragma once

#include <string>
#include <string_view>

namespace vexa {

class TVexaXmlNode;
class TVexaXmlDocument;
struct TVexaXmlPoda;

// The element as a document of its own, as received (see above).
std::string DocumentoRecebido(const TVexaXmlNode& ANo);

// When ANo carries a document as text - no element children, and its text (escaped
// characters and CDATA sections decoded by the parser, one level) is an XML document -
// loads that document into ADocumento and returns true; otherwise the result is false
// and ADocumento holds no document of ANo. A document whose decoded text holds a bare '&' or
// an HTML reference (a service that escaped only '<' and '>') is mended first
// (RepararReferenciasXml), so "Silva &amp; Filhos" sent that way reads "Silva & Filhos".
// A carried document that declares entities of its own is refused: EVexaXmlEntidades
// (a reading problem to report, not a text that is no document).
// The text is decoded and parsed once: a document in one CDATA section is parsed where it
// stands in the answer (the document holds the answer, not a copy of the section); an
// escaped one from the one text its decoding gives, which the document holds. APoda: the
// elements of the carried document to keep closed (TVexaXmlPoda).
bool CarregarDocumentoInterno(const TVexaXmlNode& ANo, TVexaXmlDocument& ADocumento, const TVexaXmlPoda& APoda);
bool CarregarDocumentoInterno(const TVexaXmlNode& ANo, TVexaXmlDocument& ADocumento);

// Why the document ANo carries cannot be read: the parser's message for the text ANo
// carries (no element children; its text decoded one level, as CarregarDocumentoInterno
// takes it) when that text holds markup (begins as markup, or holds an end tag: a document
// cut at its start) but is not a well-formed document. Empty when
// ANo carries no such text (it holds elements, or a text that is not markup) or the text
// is a document. The answer that carries it is then unreadable, whether the document came
// in a CDATA section or escaped.
std::string ErroDocumentoInterno(const TVexaXmlNode& ANo);

// Whether ADeclaracao (an XML declaration or another processing instruction, "<?" to
// "?>") is well-formed in front of a document, its encoding not looked at (a carried
// document is decoded text).
bool DeclaracaoBemFormada(std::string_view ADeclaracao);
// The text without its first declaration (RemoverDeclaracaoXML), when that one is
// well-formed (DeclaracaoBemFormada); otherwise the text as it is: a step that takes out a
// declaration never takes out what makes a document unreadable.
std::string RemoverDeclaracaoBemFormada(const std::string& ATexto);

// The text of the first element under ARaiz (ARaiz included) that carries a document
// which cannot be read: an element without element children whose text, decoded one
// level by the XML parser, begins with '<' but is not a well-formed document (a
// municipality that escaped its document once and left a quoted "<Signature>)" of a
// message unescaped inside it). Empty when there is none. An element a parse kept closed
// is read as elements, not as a carried text, and is passed over. The answer is not
// changed; the family mends the decoded text with its own clean-up steps.
std::string DocumentoInternoIlegivel(const TVexaXmlNode& ARaiz);

// The text a reader parses: a well-formed text as it is; a text that is a whole
// document escaped as character data, decoded one level by the XML parser; a text that
// is not XML only because of references XML does not know ("&ccedil;", a bare '&'),
// those mended (RepararReferenciasXml); anything else as it is, for the parser to
// report what is wrong with it.
std::string TextoParaLeitura(const std::string& ATexto);

// For services that answer with their document escaped inside an element (often
// "return"): the answer with the text of each element named ATag decoded one level by
// the parser (its XML declaration dropped), so the carried document becomes that
// element's children and "&lt;" inside its values stays "&lt;"; every other byte as
// received. An element that holds elements, no text, or a text that does not start as
// markup (a token, a message) stays as it is; an answer that is not XML goes through
// TextoParaLeitura. A carried text that is not well-formed once decoded goes through
// AReparar (the family's text steps) when one is given, and is put in as it then is,
// for the reader to report what is still wrong with it.
using TRepararTexto = std::string (*)(const std::string& ATexto);
std::string DecodificarElementoCarregado(const std::string& AXml, std::string_view ATag,
                                         TRepararTexto AReparar = nullptr);

}  // namespace vexa
