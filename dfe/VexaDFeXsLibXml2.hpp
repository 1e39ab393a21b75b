// Enveloped XML signature (XMLDSig), its verification and XSD schema validation over
// libxml2. Digests and RSA signatures come from the facade's crypt worker, so this worker
// holds no key material.
//
// Documents are parsed without network access, entity substitution or DTD loading, and
// nothing here changes libxml2's process-wide settings. Canonical forms are inclusive
// C14N 1.0 without comments of the signed node set, as every standard verifier computes
// them.
#pragma once

#include <string>
#include <vector>

#include "VexaDFeSSL.hpp"

namespace vexa {

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
  explicit TDFeSSLXmlSignLibXml2(TDFeSSL& ADFeSSL);

  std::string ClassName() const override { return "TDFeSSLXmlSignLibXml2"; }

  // Signs ConteudoXML: the Signature element becomes the last child of docElement (empty:
  // the root) or, with AssinaturaApos, follows docElement's first child of that name (none
  // raises), referencing infElement by its identifier attribute IdAttr (empty: "Id"), or
  // the whole document (URI="") when docElement has no such attribute after it. A previous
  // signature is replaced. Line breaks are removed before signing; the result has none.
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                      const std::string& SignatureNode, const std::string& SelectionNamespaces,
                      const std::string& IdSignature, const std::string& IdAttr,
                      const std::string& IdSignatureValue, const std::string& AssinaturaApos) override;
  // False with MsgErro for an unreadable document or schema, or with the last error of the
  // validation (" --> code - message").
  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
  // Every rule broken (at most kMaxErrosSchema, one per element or attribute: the first
  // libxml2 reports of it), each with its place and the rule in Portuguese: a pattern
  // ("deve ter exatamente 6 dígitos (padrão [0-9]{6}) [01A10]", or the pattern itself),
  // a code outside its enumeration, a length, a bound, a missing or an unexpected
  // element (an element over its maximum of occurrences gives that maximum), a missing
  // attribute; any other rule as libxml2 words it. An unreadable document or schema is
  // one item without a place, with Validar's message (which says where a copy of a
  // schema file comes from: OrigemSchemas, see SchemaCompilado).
  bool ValidarErros(const std::string& ConteudoXML, const std::string& ArqSchema, std::vector<TErroSchema>& Erros,
                    const std::string& OrigemSchemas) override;
  // Compiles the schema into the process's cache of compiled schemas (nothing when it is
  // there already and its files did not change); a schema that cannot be compiled is left
  // for Validar to report.
  void PrepararSchema(const std::string& ArqSchema) override;
  // True when the digest of the referenced content and the signature value match, checked
  // with the certificate carried in the signature; DadosAssinante then names that
  // certificate. The facade's certificate is unloaded at the end.
  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                           const std::string& SignatureNode, const std::string& SelectionNamespaces,
                           const std::string& IdSignature, const std::string& IdAttr) override;

protected:
  // The signature is always an element Signature in the XMLDSig namespace.
  virtual void VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces);

private:
  void InicializarLibXml2();
  // Validar's work; with Erros, every rule broken is gathered into it as well.
  bool ValidarDocumento(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro,
                        std::vector<TErroSchema>* Erros, const std::string& OrigemSchemas = "");

  bool FLibXml2Inicializada = false;
};

}  // namespace vexa
