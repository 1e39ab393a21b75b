#include "VexaDFeXsLibXml2.hpp"
#include "VexaDFeXsLibXml2.Schemas.hpp"

#include "VexaXmlDocument.hpp"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include "VexaCertStore.hpp"
#include "VexaDFeUtil.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

namespace {

struct LiberaDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, LiberaDoc>;

// The last error libxml2 reported for one operation.
struct ErroLibXml {
  bool Tem = false;
  int Codigo = 0;
  std::string Mensagem;

  void Guardar(const xmlError* e) {
    if (!e || e->code == XML_ERR_OK) return;
    Tem = true;
    Codigo = e->code;
    Mensagem = e->message ? e->message : "";
  }
};

// MsgErroAtual + " --> " + code (+ " - " + message as libxml2 wrote it), or MsgErroAtual
// when libxml2 reported nothing.
std::string TentaPegarMensagemErroDetalhada(const std::string& MsgErroAtual, const ErroLibXml& e) {
  if (!e.Tem) return MsgErroAtual;
  std::string r = MsgErroAtual + " --> " + std::to_string(e.Codigo);
  if (!e.Mensagem.empty()) r += " - " + e.Mensagem;
  return r;
}

DocPtr LerXml(const std::string& xml, ErroLibXml& erro) {
  if (xml.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return nullptr;
  DocPtr doc(xmlCtxtReadMemory(ctxt, xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XmlSafeParseOptions()));
  if (!doc) erro.Guardar(xmlCtxtGetLastError(ctxt));
  xmlFreeParserCtxt(ctxt);
  return doc;
}

std::string Texto(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

std::string ConteudoNo(xmlNode* n) {
  if (!n) return "";
  xmlChar* c = xmlNodeGetContent(n);
  std::string r = Texto(c);
  xmlFree(c);
  return r;
}

std::string SemPrefixo(const std::string& nome) {
  const size_t p = nome.find(':');
  return p == std::string::npos ? nome : nome.substr(p + 1);
}

// Element with this local name (exact) and, when ns is not empty, in that namespace.
bool Confere(const xmlNode* n, const std::string& nome, const std::string& ns) {
  if (n->type != XML_ELEMENT_NODE || Texto(n->name) != nome) return false;
  if (ns.empty()) return true;
  return n->ns && Texto(n->ns->href) == ns;
}

// The parent itself when it matches (or when the name is empty), else the first matching
// descendant in document order.
xmlNode* LibXmlLookUpNode(xmlNode* pai, const std::string& nomeBruto, const std::string& ns) {
  const std::string nome = Trim(nomeBruto);
  if (!pai || nome.empty()) return pai;
  if (Confere(pai, nome, ns)) return pai;
  xmlNode* n = pai->children;
  while (n) {
    if (Confere(n, nome, ns)) return n;
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (!n->next) {
      n = n->parent;
      if (!n || n == pai) return nullptr;
    }
    n = n->next;
  }
  return nullptr;
}

bool EhAssinatura(const xmlNode* n) { return n && Confere(n, "Signature", CXmlDSigNamespace); }

// The last Signature among the element children of n.
xmlNode* AssinaturaFilha(xmlNode* n) {
  for (xmlNode* c = n ? xmlLastElementChild(n) : nullptr; c; c = xmlPreviousElementSibling(c))
    if (EhAssinatura(c)) return c;
  return nullptr;
}

// An existing signature: among the children of infElement's parent, from the last one back
// to infElement; else after infElement; else the last Signature child of the element that
// receives the signature (when given) or of the root, wherever it stands among them.
xmlNode* LibXmlFindSignatureNode(xmlDoc* doc, const std::string& infElement, xmlNode* destino) {
  xmlNode* raiz = xmlDocGetRootElement(doc);
  if (!raiz) return nullptr;
  if (!infElement.empty()) {
    if (xmlNode* inf = LibXmlLookUpNode(raiz, SemPrefixo(infElement), "")) {
      xmlNode* pai = inf->parent;
      if (pai && pai->type == XML_ELEMENT_NODE)
        for (xmlNode* n = pai->last; n && n != inf; n = n->prev)
          if (EhAssinatura(n)) return n;
      for (xmlNode* n = inf->next; n; n = n->next)
        if (EhAssinatura(n)) return n;
    }
  }
  if (xmlNode* s = AssinaturaFilha(destino)) return s;
  return AssinaturaFilha(raiz);
}

// --- canonical form

// The node set of a reference: the subtree of Raiz (whole document when null) without the
// subtree of Excluir (the enveloped signature).
struct ConjuntoNos {
  xmlNode* Raiz;
  xmlNode* Excluir;
};

int NoVisivel(void* ud, xmlNodePtr node, xmlNodePtr parent) {
  const auto* c = static_cast<const ConjuntoNos*>(ud);
  // Namespace nodes are xmlNs records; their element comes as parent. Attributes share
  // the node layout up to the parent link.
  xmlNode* n = (!node || node->type == XML_NAMESPACE_DECL) ? parent : node;
  for (xmlNode* p = n; p; p = p->parent) {
    if (p == c->Excluir) return 0;
    if (p == c->Raiz) return 1;
  }
  return c->Raiz ? 0 : 1;
}

// Entity references are never substituted, and the canonical form has no room for them.
bool TemReferenciaEntidade(const xmlNode* n) {
  for (; n; n = n->next) {
    if (n->type == XML_ENTITY_REF_NODE) return true;
    if (n->type == XML_ELEMENT_NODE && TemReferenciaEntidade(n->children)) return true;
  }
  return false;
}

std::string CanonC14n(xmlDoc* doc, xmlNode* raiz, xmlNode* excluir) {
  if (TemReferenciaEntidade(raiz ? raiz->children : doc->children))
    throw EVexaDFeException("Erro ao aplicar transformação C14N");
  ConjuntoNos conjunto{raiz, excluir};
  xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
  if (!buf) throw EVexaDFeException("Erro ao aplicar transformação C14N");
  const bool todo = !raiz && !excluir;
  const int r = xmlC14NExecute(doc, todo ? nullptr : NoVisivel, todo ? nullptr : &conjunto, XML_C14N_1_0, nullptr, 0,
                               buf);
  std::string saida;
  if (r >= 0 && xmlOutputBufferGetContent(buf))
    saida.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)), xmlOutputBufferGetSize(buf));
  xmlOutputBufferClose(buf);
  if (r < 0 || saida.empty()) throw EVexaDFeException("Erro ao aplicar transformação C14N");
  return saida;
}

// --- references

// The identifier attribute as EncontrarURI matches it: a name ending with IdAttr.
bool TemIdentificador(xmlNode* n, const std::string& idAttr, const std::string& valor) {
  for (xmlAttr* a = n->properties; a; a = a->next) {
    const std::string nome = Texto(a->name);
    if (nome.size() < idAttr.size() || nome.compare(nome.size() - idAttr.size(), idAttr.size(), idAttr) != 0)
      continue;
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    const bool igual = Texto(v) == valor;
    xmlFree(v);
    if (igual) return true;
  }
  return false;
}

// The value of the element's own identifier attribute (the first whose name ends with
// idAttr); empty when it has none.
std::string IdentificadorProprio(xmlNode* n, const std::string& idAttr) {
  for (xmlAttr* a = n->properties; a; a = a->next) {
    const std::string nome = Texto(a->name);
    if (nome.size() < idAttr.size() || nome.compare(nome.size() - idAttr.size(), idAttr.size(), idAttr) != 0)
      continue;
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    std::string valor = Texto(v);
    xmlFree(v);
    return valor;
  }
  return {};
}

// Every element carrying the identifier value, in document order.
void ElementosComIdentificador(xmlNode* n, const std::string& idAttr, const std::string& valor,
                               std::vector<xmlNode*>& achados) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (TemIdentificador(n, idAttr, valor)) achados.push_back(n);
    ElementosComIdentificador(n->children, idAttr, valor, achados);
  }
}

// The element signed under reference "#uri": infElement by name when given (else the
// element carrying the identifier); it must be the only element carrying that identifier.
// Empty MsgErro and nullptr: not found by name (the caller raises).
xmlNode* ElementoReferenciado(xmlDoc* doc, const std::string& infElement, const std::string& uri,
                              const std::string& IdAttr, std::string& MsgErro) {
  const std::string idAttr = IdAttr.empty() ? "Id" : IdAttr;
  std::vector<xmlNode*> achados;
  ElementosComIdentificador(xmlDocGetRootElement(doc), idAttr, uri, achados);
  if (achados.size() > 1) {
    MsgErro = "Referência \"#" + uri + "\" ambígua: mais de um elemento com esse identificador";
    return nullptr;
  }
  if (infElement.empty()) {
    if (achados.empty()) MsgErro = "Referência \"#" + uri + "\" não encontrada no documento";
    return achados.empty() ? nullptr : achados.front();
  }
  // An element of that name nested in another of the same name (an RPS inside its
  // wrapper): the one the reference names.
  if (achados.size() == 1 && Confere(achados.front(), SemPrefixo(infElement), "")) return achados.front();
  xmlNode* inf = LibXmlLookUpNode(xmlDocGetRootElement(doc), SemPrefixo(infElement), "");
  if (!inf) return nullptr;
  if (achados.empty() || achados.front() != inf) {
    MsgErro = "Referência \"#" + uri + "\" não corresponde ao elemento " + infElement;
    return nullptr;
  }
  return inf;
}

// --- output

std::string DumpNo(xmlDoc* doc, xmlNode* no) {
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) return "";
  std::string r;
  if (xmlNodeDump(buf, doc, no, 0, 0) >= 0) r.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                                                     static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return r;
}

// One top-level node in UTF-8, empty elements with start and end tag.
std::string SalvarNo(xmlNode* no) {
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) throw EVexaDFeException("Erro ao gerar o XML assinado");
  std::string r;
  if (xmlSaveCtxtPtr s = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL)) {
    xmlSaveTree(s, no);
    xmlSaveClose(s);
    r.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
  }
  xmlBufferFree(buf);
  return r;
}

// The document with its declaration and no line break anywhere. Line breaks that remain in
// the tree come from character references in text (literal ones were removed before
// parsing); they are written back as references, so the signed content stays the same.
std::string SerializarSemQuebras(xmlDoc* doc) {
  std::string r = "<?xml version=\"" + (doc->version ? Texto(doc->version) : std::string("1.0")) + "\"";
  if (doc->encoding) r += " encoding=\"" + Texto(doc->encoding) + "\"";
  if (doc->standalone == 1) r += " standalone=\"yes\"";
  if (doc->standalone == 0) r += " standalone=\"no\"";
  r += "?>";
  for (xmlNode* n = doc->children; n; n = n->next) {
    const std::string t = SalvarNo(n);
    r += n->type == XML_DTD_NODE ? ChangeLineBreak(t, "") : FastStringReplace(t, "\n", "&#10;", rfReplaceAll);
  }
  return r;
}

[[noreturn]] void Falha(const std::string& msg) { throw EVexaDFeException(msg); }

// The one attribute of an attribute text (" Id=\"V1\"") set on the node through the DOM, so
// its value is written escaped; empty text sets nothing. A text that is not exactly one
// attribute (a value breaking out of its quotes, markup) is refused.
void DefinirAtributo(xmlNode* no, const std::string& atributo) {
  if (Trim(atributo).empty()) return;
  ErroLibXml erro;
  DocPtr doc = LerXml("<a" + atributo + "/>", erro);
  xmlNode* a = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!a || !a->properties || a->properties->next || a->properties->ns || a->nsDef || a->children)
    Falha("Erro: atributo inválido para " + Texto(no->name) + ": " + atributo);
  xmlChar* valor = xmlNodeListGetString(doc.get(), a->properties->children, 1);
  xmlSetProp(no, a->properties->name, valor ? valor : reinterpret_cast<const xmlChar*>(""));
  xmlFree(valor);
}

}  // namespace

TDFeSSLXmlSignLibXml2::TDFeSSLXmlSignLibXml2(TDFeSSL& ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}

void TDFeSSLXmlSignLibXml2::InicializarLibXml2() {
  if (FLibXml2Inicializada) return;
  // Only the library's own one-time initialisation: every option is given per call.
  static std::once_flag iniciado;
  std::call_once(iniciado, [] { xmlInitParser(); });
  FLibXml2Inicializada = true;
}

void TDFeSSLXmlSignLibXml2::VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces) {
  SignatureNode = "Signature";
  SelectionNamespaces = CXmlDSigNamespace;
}

std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                           const std::string& infElement, const std::string& SignatureNode,
                                           const std::string& SelectionNamespaces, const std::string& IdSignature,
                                           const std::string& IdAttr, const std::string& IdSignatureValue,
                                           const std::string& AssinaturaApos) {
  InicializarLibXml2();
  std::string noAssinatura = SignatureNode, namespaces = SelectionNamespaces;
  VerificarValoresPadrao(noAssinatura, namespaces);

  // Line breaks go before anything is canonicalised: removing them from the signed text
  // would change what was signed.
  std::string xml = ChangeLineBreak(ConteudoXML, "");
  const bool tinhaDeclaracaoUTF8 = XmlEhUTF8(xml);
  xml = ConverteXMLtoUTF8(xml);
  std::string uri = EncontrarURI(xml, docElement, IdAttr);

  ErroLibXml erro;
  DocPtr doc = LerXml(xml, erro);
  if (!doc) Falha(TentaPegarMensagemErroDetalhada("Erro: Falha ao interpretar o XML \"xmlParseDoc\"", erro));
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  if (!raiz) Falha("Erro: Falha ao localizar o nó Raiz");
  xmlNode* destino = LibXmlLookUpNode(raiz, SemPrefixo(docElement), "");
  if (!destino) Falha("Nenhum elemento encontrado");

  if (xmlNode* antiga = LibXmlFindSignatureNode(doc.get(), infElement, destino)) {
    xmlUnlinkNode(antiga);
    xmlFreeNode(antiga);
  }
  xmlNode* anterior = nullptr;
  if (!AssinaturaApos.empty()) {
    const std::string nome = SemPrefixo(AssinaturaApos);
    anterior = xmlFirstElementChild(destino);
    while (anterior && !Confere(anterior, nome, "")) anterior = xmlNextElementSibling(anterior);
    if (!anterior) Falha("Elemento " + AssinaturaApos + " não encontrado em " + Texto(destino->name));
  }

  // Digest of the referenced content, taken before the signature enters the document.
  xmlNode* assinado = nullptr;
  if (!uri.empty()) {
    // The signed element is infElement; without its name, the element carrying the identifier.
    if (!infElement.empty()) {
      // Of the elements of that name (an RPS inside a wrapper of the same name), the one
      // carrying the identifier the reference names; else the first.
      std::vector<xmlNode*> achados;
      ElementosComIdentificador(raiz, IdAttr.empty() ? "Id" : IdAttr, uri, achados);
      for (xmlNode* n : achados)
        if (!assinado && Confere(n, SemPrefixo(infElement), "")) assinado = n;
      if (!assinado) assinado = LibXmlLookUpNode(raiz, SemPrefixo(infElement), "");
      if (!assinado) Falha("Erro: Falha ao localizar o nó de Assinatura");
      // The reference names the element signed: an identifier found further in (an RPS
      // inside a lot without one) is not its own. Without one of its own the reference
      // is the whole document.
      uri = IdentificadorProprio(assinado, IdAttr.empty() ? "Id" : IdAttr);
      if (uri.empty()) assinado = nullptr;
    } else {
      std::vector<xmlNode*> achados;
      ElementosComIdentificador(raiz, IdAttr.empty() ? "Id" : IdAttr, uri, achados);
      if (!achados.empty()) assinado = achados.front();
      if (!assinado) Falha("Erro: Falha ao localizar o nó de Assinatura");
    }
  }
  const TSSLDgst dgst = FpDFeSSL.SSLDgst;
  const std::string digestValue = FpDFeSSL.CalcHash(CanonC14n(doc.get(), assinado, nullptr), dgst, outBase64, false);

  // The template holds no outside value: the reference, the signature's Id and its value's
  // Id are set on its nodes, escaped by the DOM.
  const std::string modelo = "<a>" + SignatureElement("", true, "", dgst) + "</a>";
  ErroLibXml erroModelo;
  DocPtr docModelo = LerXml(modelo, erroModelo);
  if (!docModelo) Falha(TentaPegarMensagemErroDetalhada("Erro: Falha ao interpretar o XML \"xmlReadMemory\"", erroModelo));
  xmlNode* assinatura = xmlDocCopyNode(xmlFirstElementChild(xmlDocGetRootElement(docModelo.get())), doc.get(), 1);
  if (!assinatura) Falha("Erro ao selecionar os elementos do XML.");
  if (!uri.empty())
    if (xmlNode* referencia = LibXmlLookUpNode(assinatura, "Reference", CXmlDSigNamespace))
      xmlSetProp(referencia, BAD_CAST "URI", BAD_CAST("#" + uri).c_str());
  try {
    DefinirAtributo(assinatura, IdSignature);
    if (xmlNode* valor = LibXmlLookUpNode(assinatura, "SignatureValue", CXmlDSigNamespace))
      DefinirAtributo(valor, IdSignatureValue);
  } catch (...) {
    xmlFreeNode(assinatura);
    throw;
  }
  if (!(anterior ? xmlAddNextSibling(anterior, assinatura) : xmlAddChild(destino, assinatura))) {
    xmlFreeNode(assinatura);
    Falha("Erro ao selecionar os elementos do XML.");
  }

  xmlNode* noDigest = LibXmlLookUpNode(assinatura, "DigestValue", CXmlDSigNamespace);
  if (!noDigest) Falha("Node DigestValue não encontrado");
  xmlNodeSetContent(noDigest, reinterpret_cast<const xmlChar*>(digestValue.c_str()));

  xmlNode* signedInfo = LibXmlLookUpNode(assinatura, "SignedInfo", CXmlDSigNamespace);
  if (!signedInfo) Falha("Node SignedInfo não encontrado");
  const std::string signatureValue =
      FpDFeSSL.CalcHash(CanonC14n(doc.get(), signedInfo, nullptr), dgst, outBase64, true);
  xmlNode* noValor = LibXmlLookUpNode(assinatura, "SignatureValue", CXmlDSigNamespace);
  if (!noValor) Falha("Node SignatureValue não encontrado");
  xmlNodeSetContent(noValor, reinterpret_cast<const xmlChar*>(signatureValue.c_str()));

  xmlNode* noCertificado = LibXmlLookUpNode(assinatura, "X509Certificate", CXmlDSigNamespace);
  if (!noCertificado) Falha("Node X509Certificate não encontrado");
  const std::string certificado = FpDFeSSL.DadosCertificado().DERBase64;
  xmlNodeSetContent(noCertificado, reinterpret_cast<const xmlChar*>(certificado.c_str()));

  std::string resultado = SerializarSemQuebras(doc.get());
  if (!tinhaDeclaracaoUTF8) resultado = RemoverDeclaracaoXML(resultado);
  return resultado;
}

namespace {

// --- schema rules broken, in Portuguese

std::string NomeDoNo(const xmlNode* n) { return n && n->name ? reinterpret_cast<const char*>(n->name) : ""; }

bool MesmoElemento(const xmlNode* a, const xmlNode* b) {
  return a->type == XML_ELEMENT_NODE && b->type == XML_ELEMENT_NODE && xmlStrEqual(a->name, b->name) &&
         (a->ns == b->ns || (a->ns && b->ns && xmlStrEqual(a->ns->href, b->ns->href)));
}

// The element siblings of n with its name before it, and in all (n included).
std::pair<size_t, size_t> PosicaoEntreIguais(const xmlNode* n) {
  size_t antes = 0, todos = 0;
  bool passou = false;
  for (const xmlNode* c = n->parent ? n->parent->children : n; c; c = c->next) {
    if (c == n) passou = true;
    if (!MesmoElemento(c, n)) continue;
    ++todos;
    if (!passou) ++antes;
  }
  return {antes, todos};
}

// The place of a node: local names from the root element, "[i]" among siblings of the
// same name, "@name" for an attribute.
std::string CaminhoDoNo(const xmlNode* n) {
  std::string r;
  if (n && n->type == XML_ATTRIBUTE_NODE) {
    r = "@" + NomeDoNo(n);
    n = n->parent;
  }
  for (; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
    std::string passo = NomeDoNo(n);
    if (const auto [antes, todos] = PosicaoEntreIguais(n); todos > 1) passo += "[" + std::to_string(antes + 1) + "]";
    r = r.empty() ? passo : passo + "/" + r;
  }
  return r;
}

// The text of s between the first ADe and the AAte that follows it (AUltimo: the last AAte).
std::string Entre(const std::string& s, std::string_view ADe, std::string_view AAte, bool AUltimo = false) {
  const size_t i = s.find(ADe);
  if (i == std::string::npos) return {};
  const size_t inicio = i + ADe.size();
  const size_t f = AUltimo ? s.rfind(AAte) : s.find(AAte, inicio);
  return f == std::string::npos || f < inicio ? std::string() : s.substr(inicio, f - inicio);
}

// A list of names as libxml2 gives them ("{ns}a, {ns}b"), without their namespaces.
std::string SemNamespaces(std::string s) {
  for (size_t i = s.find('{'); i != std::string::npos; i = s.find('{', i)) {
    const size_t f = s.find('}', i);
    if (f == std::string::npos) break;
    s.erase(i, f - i + 1);
  }
  return Trim(s);
}

// A value as a rule quotes it: " [value]", long ones cut.
std::string ValorCitado(const std::string& AValor) {
  constexpr int kMaximo = 60;
  if (LengthNativeString(AValor) <= kMaximo) return " [" + AValor + "]";
  return " [" + LeftStrNativeString(AValor, kMaximo) + "…]";
}

// "[0-9]{n}" gives n, n; "[0-9]{m,n}" gives m, n; anything else 0, 0.
std::pair<int, int> DigitosDoPadrao(const std::string& APadrao) {
  if (APadrao.rfind("[0-9]{", 0) != 0 || APadrao.back() != '}') return {0, 0};
  const std::string dentro = APadrao.substr(6, APadrao.size() - 7);
  const size_t v = dentro.find(',');
  const std::string de = dentro.substr(0, v), ate = v == std::string::npos ? de : dentro.substr(v + 1);
  if (!StrIsNumber(de) || !StrIsNumber(ate) || de.empty() || ate.empty()) return {0, 0};
  return {std::stoi(de), std::stoi(ate)};
}

// libxml2's message of a broken rule split into the attribute it names, if any
// ("Element '{ns}a', attribute 'Id': ...") and the rest, the rule itself.
std::pair<std::string, std::string> AtributoERegra(const std::string& AMensagem) {
  std::string m = Trim(AMensagem), atributo;
  if (m.rfind("Element '", 0) == 0) {
    const size_t a = m.find("', attribute '");
    const size_t p = m.find("': ", a == std::string::npos ? 0 : a + 14);
    if (a != std::string::npos && p != std::string::npos && a < p) atributo = m.substr(a + 14, p - a - 14);
    if (p != std::string::npos) m = m.substr(p + 3);
  }
  return {atributo, m};
}

// What libxml2 says of a broken rule (AMensagem, after AtributoERegra) of element ANo or
// of its attribute AAtributo, in Portuguese, with the rule it names.
std::string DescreverErroSchema(const std::string& AMensagem, const xmlNode* ANo, const std::string& AAtributo) {
  const std::string& m = AMensagem;
  std::string valorNo;
  if (ANo && !AAtributo.empty()) {
    xmlChar* v = xmlGetProp(const_cast<xmlNode*>(ANo), BAD_CAST AAtributo.c_str());
    valorNo = Texto(v);
    xmlFree(v);
  } else if (ANo) {
    valorNo = ConteudoNo(const_cast<xmlNode*>(ANo));
  }
  const std::string nome = ANo ? NomeDoNo(ANo) : std::string();
  auto faceta = [&](std::string_view f) { return m.find("[facet '" + std::string(f) + "']") != std::string::npos; };

  if (faceta("pattern")) {
    const std::string valor = Entre(m, "The value '", "' is not accepted by the pattern '");
    const std::string padrao = Entre(m, "' is not accepted by the pattern '", "'", true);
    const auto [de, ate] = DigitosDoPadrao(padrao);
    std::string regra;
    if (de > 0 && de == ate)
      regra = "deve ter exatamente " + std::to_string(de) + " dígitos";
    else if (de > 0 || ate > 0)
      regra = "deve ter de " + std::to_string(de) + " a " + std::to_string(ate) + " dígitos";
    else if (padrao.find("[!-\u00FF]") != std::string::npos)
      // The text type of the national layouts: Latin-1 from the blank up, a visible
      // character at each end.
      regra = "o texto deve começar e terminar com um caractere visível e ter só caracteres de U+0020 a U+00FF, sem "
              "quebras de linha nem tabulações";
    else
      regra = "o valor não segue o padrão do schema";
    return regra + " (padrão " + padrao + ")" + ValorCitado(valor);
  }
  if (faceta("enumeration")) {
    std::string conjunto = Entre(m, "is not an element of the set {", "}", true);
    conjunto.erase(std::remove(conjunto.begin(), conjunto.end(), '\''), conjunto.end());
    return "o valor não é um dos códigos que o schema aceita (" + conjunto + ")" +
           ValorCitado(Entre(m, "The value '", "' is not an element of the set"));
  }
  const std::string tamanho = std::to_string(LengthNativeString(valorNo));
  if (faceta("length"))
    return "deve ter exatamente " + Entre(m, "the allowed length of '", "'") + " caracteres; tem " + tamanho +
           ValorCitado(valorNo);
  if (faceta("minLength"))
    return "deve ter ao menos " + Entre(m, "the allowed minimum length of '", "'") + " caracteres; tem " + tamanho +
           ValorCitado(valorNo);
  if (faceta("maxLength"))
    return "deve ter no máximo " + Entre(m, "the allowed maximum length of '", "'") + " caracteres; tem " + tamanho;
  struct TLimite {
    const char* Faceta;
    const char* Texto;
    const char* De;
    const char* Ate;
  };
  for (const TLimite& l : {TLimite{"minInclusive", "é menor que o mínimo permitido", "allowed ('", "')"},
                           TLimite{"maxInclusive", "é maior que o máximo permitido", "allowed ('", "')"},
                           TLimite{"minExclusive", "deve ser maior que", "greater than '", "'"},
                           TLimite{"maxExclusive", "deve ser menor que", "less than '", "'"},
                           TLimite{"totalDigits", "tem mais dígitos que os permitidos,", "allowed ('", "')"},
                           TLimite{"fractionDigits", "tem mais casas decimais que as permitidas,", "allowed ('", "')"}})
    if (faceta(l.Faceta))
      return "o valor " + Entre(m, "The value '", "'") + " " + l.Texto + " " + Entre(m, l.De, l.Ate) + " (" +
             l.Faceta + ")";
  if (m.find("is not a valid value of the") != std::string::npos) {
    const std::string tipo = SemNamespaces(Entre(m, "type '", "'", true));
    return "o valor não é válido para o " + (tipo.empty() ? std::string("seu tipo") : "tipo " + tipo) +
           ValorCitado(Entre(m, "'", "' is not a valid value"));
  }
  if (m.rfind("This element is not expected.", 0) == 0) {
    // The first one over the limit is the one libxml2 names: the limit is the ones before.
    const xmlNode* anterior = ANo ? xmlPreviousElementSibling(const_cast<xmlNode*>(ANo)) : nullptr;
    if (anterior && MesmoElemento(anterior, ANo)) {
      const auto [antes, todos] = PosicaoEntreIguais(ANo);
      return "o elemento " + nome + " ocorre mais vezes do que o schema permite: no máximo " + std::to_string(antes) +
             " (informados " + std::to_string(todos) + ")";
    }
    std::string esperado = SemNamespaces(Entre(m, "( ", " )"));
    return "o elemento " + nome + " não é esperado aqui" + (esperado.empty() ? "" : "; esperado: " + esperado);
  }
  if (m.rfind("Missing child element(s).", 0) == 0) {
    const std::string esperado = SemNamespaces(Entre(m, "( ", " )"));
    if (esperado.empty()) return "falta um elemento obrigatório";
    return (m.find("Expected is one of") != std::string::npos ? "falta um dos elementos: " : "falta o elemento ") +
           esperado;
  }
  if (m.find("is required but missing") != std::string::npos)
    return "falta o atributo " + Entre(m, "The attribute '", "'");
  if (m.find("is not allowed") != std::string::npos && m.rfind("The attribute '", 0) == 0)
    return "o atributo " + Entre(m, "The attribute '", "'") + " não é permitido";
  if (m.find("No matching global declaration available for the validation root") != std::string::npos)
    return "o elemento raiz " + nome + " não é o documento que o schema descreve";
  if (m.find("Character content other than whitespace is not allowed") != std::string::npos)
    return "o elemento não aceita texto, só elementos";
  if (m.find("Element content is not allowed") != std::string::npos)
    return "o elemento aceita só texto, não elementos";
  return "regra do schema: " + m;
}

// The rules one validation finds broken: every one, in document order (one per node, the
// first libxml2 gives, since it may go on to say the same of the node's type), up to the
// limit; and libxml2's last report, as Validar gives it.
struct TColetaErros {
  ErroLibXml Ultimo;
  std::vector<TErroSchema>* Erros = nullptr;
  // The element (or attribute) of the last rule kept.
  const void* UltimoNo = nullptr;
  std::string UltimoAtributo;

  void Guardar(const xmlError* e) {
    Ultimo.Guardar(e);
    if (!Erros || !e || e->code == XML_ERR_OK || e->level < XML_ERR_ERROR) return;
    if (Erros->size() >= TDFeSSLXmlSignClass::kMaxErrosSchema) return;
    const auto* no = static_cast<const xmlNode*>(e->node);
    const auto [atributo, regra] = AtributoERegra(e->message ? e->message : "");
    if (no != nullptr && no == UltimoNo && atributo == UltimoAtributo) return;
    UltimoNo = no;
    UltimoAtributo = atributo;
    TErroSchema r;
    r.Caminho = CaminhoDoNo(no);
    if (!atributo.empty() && (!no || no->type != XML_ATTRIBUTE_NODE)) r.Caminho += "/@" + atributo;
    r.Descricao = DescreverErroSchema(regra, no && no->type == XML_ATTRIBUTE_NODE ? no->parent : no,
                                      no && no->type == XML_ATTRIBUTE_NODE ? NomeDoNo(no) : atributo);
    r.Codigo = e->code;
    r.Linha = e->line;
    Erros->push_back(std::move(r));
  }
};

void GuardarErroColeta(void* ud, xmlErrorPtr e) { static_cast<TColetaErros*>(ud)->Guardar(e); }

}  // namespace

void TDFeSSLXmlSignLibXml2::PrepararSchema(const std::string& ArqSchema) {
  InicializarLibXml2();
  std::string MsgErro;
  SchemaCompilado(ArqSchema, MsgErro);  // a schema that fails is reported when used
}

bool TDFeSSLXmlSignLibXml2::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                    std::string& MsgErro) {
  return ValidarDocumento(ConteudoXML, ArqSchema, MsgErro, nullptr);
}

bool TDFeSSLXmlSignLibXml2::ValidarErros(const std::string& ConteudoXML, const std::string& ArqSchema,
                                         std::vector<TErroSchema>& Erros, const std::string& OrigemSchemas) {
  Erros.clear();
  std::string MsgErro;
  const bool ok = ValidarDocumento(ConteudoXML, ArqSchema, MsgErro, &Erros, OrigemSchemas);
  // The document or the schema itself failed: its message, without a place.
  if (!ok && Erros.empty()) Erros.push_back(TErroSchema{"", MsgErro});
  return ok;
}

bool TDFeSSLXmlSignLibXml2::ValidarDocumento(const std::string& ConteudoXML, const std::string& ArqSchema,
                                             std::string& MsgErro, std::vector<TErroSchema>* Erros,
                                             const std::string& OrigemSchemas) {
  InicializarLibXml2();
  MsgErro.clear();
  ErroLibXml erro;
  DocPtr doc = LerXml(ConteudoXML, erro);
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    MsgErro = TentaPegarMensagemErroDetalhada("Erro: Falha ao interpretar o XML \"xmlParseDoc\"", erro);
    return false;
  }

  std::shared_ptr<const TSchemaCompilado> compilado = SchemaCompilado(ArqSchema, MsgErro, OrigemSchemas);
  if (!compilado) return false;
  bool ok = false;
  if (xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(compilado->Schema); !vctxt) {
    MsgErro = "Erro: Não foi possivel criar um contexto para o Schema";
  } else {
    TColetaErros coleta;
    coleta.Erros = Erros;
    xmlSchemaSetValidStructuredErrors(vctxt, GuardarErroColeta, &coleta);
    ok = xmlSchemaValidateDoc(vctxt, doc.get()) == 0;
    if (!ok)
      MsgErro = coleta.Ultimo.Tem ? TentaPegarMensagemErroDetalhada("", coleta.Ultimo)
                                  : "Erro indefinido, ao validar o Documento com o Schema";
    xmlSchemaFreeValidCtxt(vctxt);
  }
  return ok;
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                                const std::string& infElement, const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces,
                                                const std::string& IdSignature, const std::string& IdAttr) {
  InicializarLibXml2();
  MsgErro.clear();
  FpDadosAssinante.Clear();
  std::string noAssinatura = SignatureNode, namespaces = SelectionNamespaces;
  VerificarValoresPadrao(noAssinatura, namespaces);

  // Whatever happens, the certificate of the document does not stay loaded in the facade.
  struct Descarregar {
    TDFeSSL& ssl;
    ~Descarregar() {
      try {
        ssl.DescarregarCertificado();
      } catch (...) {
      }
    }
  } descarregar{FpDFeSSL};

  ErroLibXml erro;
  DocPtr doc = LerXml(ConteudoXML, erro);
  if (!doc) {
    MsgErro = TentaPegarMensagemErroDetalhada("Erro: Falha ao interpretar o XML \"xmlParseDoc\"", erro);
    return false;
  }
  if (!xmlDocGetRootElement(doc.get())) {
    MsgErro = "Erro: Falha ao localizar o nó Raiz";
    return false;
  }
  xmlNode* assinatura = LibXmlFindSignatureNode(doc.get(), infElement, nullptr);
  if (!assinatura) {
    MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
    return false;
  }

  const TSSLDgst dgst = GetSignDigestAlgorithm(DumpNo(doc.get(), assinatura));
  xmlNode* signedInfo = LibXmlLookUpNode(assinatura, "SignedInfo", CXmlDSigNamespace);
  xmlNode* referencia = signedInfo ? LibXmlLookUpNode(signedInfo, "Reference", CXmlDSigNamespace) : nullptr;
  // Only the first reference is checked, so a signature with more would pass unchecked content.
  int referencias = 0;
  for (xmlNode* n = signedInfo ? signedInfo->children : nullptr; n; n = n->next)
    if (Confere(n, "Reference", CXmlDSigNamespace)) ++referencias;
  if (referencias > 1) {
    MsgErro = "Assinatura com mais de uma referência não suportada";
    return false;
  }
  std::string uri;
  if (referencia) {
    xmlChar* u = xmlGetProp(referencia, reinterpret_cast<const xmlChar*>("URI"));
    uri = Texto(u);
    xmlFree(u);
  }
  if (!uri.empty() && uri[0] == '#') uri.erase(0, 1);
  const std::string digestValue =
      platform::Base64Decode(ConteudoNo(referencia ? LibXmlLookUpNode(referencia, "DigestValue", CXmlDSigNamespace)
                                                   : nullptr));

  const std::string naoConfere = "DigestValue não confere. Conteúdo de \"" + infElement + "\" foi alterado";
  xmlNode* assinado = nullptr;
  if (!uri.empty()) {
    assinado = ElementoReferenciado(doc.get(), infElement, uri, IdAttr, MsgErro);
    if (!assinado) {
      if (MsgErro.empty()) Falha("Erro: Falha ao localizar o nó de Assinatura");
      return false;
    }
  }
  const std::string canonico = CanonC14n(doc.get(), assinado, assinatura);
  if (digestValue.empty() || !signedInfo || !FpDFeSSL.ValidarHash(canonico, dgst, digestValue, false)) {
    MsgErro = naoConfere;
    return false;
  }

  const std::string certificado =
      Trim(ConteudoNo(LibXmlLookUpNode(assinatura, "X509Certificate", CXmlDSigNamespace)));
  if (!FpDFeSSL.CarregarCertificadoPublico(certificado)) {
    MsgErro = "Certificado X509 da assinatura ausente ou inválido";
    return false;
  }
  const std::string valor =
      platform::Base64Decode(ConteudoNo(LibXmlLookUpNode(assinatura, "SignatureValue", CXmlDSigNamespace)));
  if (valor.empty() || !FpDFeSSL.ValidarHash(CanonC14n(doc.get(), signedInfo, nullptr), dgst, valor, true)) {
    MsgErro = "SignatureValue não confere com o certificado da assinatura";
    return false;
  }
  FpDadosAssinante = FpDFeSSL.DadosCertificado();
  return true;
}

}  // namespace vexa
