// Small routines of the fiscal-document framework: the random numeric document code,
// the IBGE municipality check digit, the state-code check, and the XML-signature template
// with the search of the signed element's identifier.
#pragma once

#include <cstdint>
#include <string>

namespace vexa {

enum TSSLDgst : uint8_t;

// A random code of ADigitos digits (7 or 8) that ValidarCodigoDFe accepts for document
// number AnDF. Other digit counts draw below 10^ADigitos - 1 with only the AnDF rule.
int64_t GerarCodigoDFe(int64_t AnDF, int ADigitos = 8);

// False when the code equals the document number or is one of the forbidden codes
// (repeated digits, ascending runs) of its digit count.
bool ValidarCodigoDFe(int64_t AcDF, int64_t AnDF, int ADigitos = 8);

// The 7-digit municipality code (first 6 characters + check digit), the code as it is for
// "9999999", or "Codigo Invalido". Non-digits where digits are read raise EConvertError.
std::string GerarDigitoMunicipio(const std::string& Municipio);

// True for the 27 IBGE state codes and 90, 91.
bool ValidarCodigoUF(int Codigo);

// XMLDSig namespace and algorithm identifiers used by the signature template.
inline constexpr const char* CXmlDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* CXmlDSigC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr const char* CXmlDSigEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// The enveloped-signature template, without blanks or line breaks between elements:
// Reference URI "#" + URI (empty URI: URI=""), SignatureMethod and DigestMethod after
// Digest (SHA-256 and SHA-512 have their own identifiers, every other digest is SHA-1),
// IdSignature and IdSignatureValue inserted as they are into the Signature and
// SignatureValue start tags, X509Data with an empty X509Certificate when AddX509Data.
std::string SignatureElement(const std::string& URI, bool AddX509Data, const std::string& IdSignature,
                             TSSLDgst Digest, const std::string& IdSignatureValue = "");

// The value of the first IdAttr (empty: "Id") followed by "=" after the start of the first
// "<" + docElement (empty docElement: from the beginning); plain, case-sensitive search of
// the markup (inside tags, outside attribute values; text content never matches), so the
// end of a longer attribute name matches too. Empty when there is none (or when
// docElement does not occur). Only double quotes are recognised: a missing opening or
// closing quote raises EVexaDFeException.
std::string EncontrarURI(const std::string& aXML, const std::string& docElement = "", const std::string& IdAttr = "");

}  // namespace vexa
