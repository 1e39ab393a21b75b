/*
 * Reads an xmlsec1-style command line, then signs or verifies the documents it names with the
 * xmlsec library, collecting in one string the text the program would print. ExecutarXmlsec1 holds
 * the lock for the whole call, points gSaida at a local string and lets Ler fill a TLinha.
 * UmArquivo then takes one document at a time: parse, register identifiers, find the node, and go
 * to Assinar or Verificar. The library's error callbacks and these functions' own messages meet in
 * Anotar, so the text comes out in the order things happened. Identifiers must be registered
 * before signing or verifying, because references are resolved through them.
 */
#include "Xmlsec1.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xpath.h>
// xmlsec.h first: the other headers use its types.
#include <xmlsec/xmlsec.h>
//
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace testsupport {

namespace {

// Both public functions hold this from start to end. It covers gSaida as well as libxml2's generic
// error handler, which is swapped during a call.
std::mutex gUmaPorVez;
std::string* gSaida = nullptr;  // the running call's messages (under gUmaPorVez)

// Between calls gSaida is null and the text is dropped, so a library callback arriving then writes
// nowhere.
void Anotar(const std::string& ATexto) {
  if (gSaida) *gSaida += ATexto;
}

// xmlsec's errors, written as xmlsec1 writes them.
void ErroXmlsec(const char* AArquivo, int ALinha, const char* AFuncao, const char* AObjeto, const char* AAssunto,
                int ARazao, const char* AMensagem) {
  // snprintf cuts a longer message at 2047 characters, and the final newline goes with the cut
  // part.
  char linha[2048];
  std::snprintf(linha, sizeof linha, "func=%s:file=%s:line=%d:obj=%s:subj=%s:error=%d:%s\n",
                AFuncao ? AFuncao : "unknown", AArquivo ? AArquivo : "unknown", ALinha, AObjeto ? AObjeto : "unknown",
                AAssunto ? AAssunto : "unknown", ARazao, AMensagem ? AMensagem : "");
  Anotar(linha);
}

// libxml2's messages (a document that does not parse, an expression that does not compile).
void ErroLibxml(void*, const char* AFormato, ...) {
  char texto[2048];
  va_list args;
  va_start(args, AFormato);
  std::vsnprintf(texto, sizeof texto, AFormato, args);
  va_end(args);
  Anotar(texto);
}

// The static's initializer runs once per process, so a failed start is remembered and not tried
// again. The error callback is installed last, after the steps that can fail.
bool Iniciado() {
  static const bool iniciado = [] {
    // xmlSecCheckVersion answers 1 for a compatible library, 0 for a mismatch and a negative
    // number on error, hence the comparison with 1.
    if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1) return false;
    if (xmlSecOpenSSLAppInit(nullptr) < 0 || xmlSecOpenSSLInit() < 0) return false;
    xmlSecErrorsSetCallback(ErroXmlsec);
    return true;
  }();
  return iniciado;
}

// An empty Espaco matches the element name in any namespace.
struct TIdentificador {
  std::string Atributo, Espaco, Elemento;
};

struct TLinha {
  enum class TComando { Nenhum, Assinar, Verificar } Comando = TComando::Nenhum;
  std::vector<std::string> Chave;  // the key, then its certificates
  std::vector<std::string> Confiaveis;
  bool Inseguro = false;
  std::vector<TIdentificador> Ids;
  std::string XPath;
  // Read when signing; when empty, the signed document goes into the call's messages instead of a
  // file.
  std::string Saida;
  std::vector<std::string> Arquivos;
};

// The result has at least one item: "k.pem,c.pem" gives two, "a,,b" gives three with an empty
// middle one, and an empty text gives one empty string.
std::vector<std::string> Separar(const std::string& ATexto, char ASeparador) {
  std::vector<std::string> r;
  size_t inicio = 0;
  for (size_t fim; (fim = ATexto.find(ASeparador, inicio)) != std::string::npos; inicio = fim + 1)
    r.push_back(ATexto.substr(inicio, fim - inicio));
  r.push_back(ATexto.substr(inicio));
  return r;
}

constexpr int kNaoSuportado = 127;

// The command line read: 0, or xmlsec1's exit code for one it refuses (with the message),
// or kNaoSuportado for one that asks for what this does not do.
int Ler(const std::vector<std::string>& AArgs, TLinha& ALinha, std::string& AErro) {
  size_t i = 0;
  if (i < AArgs.size() && (AArgs[i] == "--sign" || AArgs[i] == "sign")) ALinha.Comando = TLinha::TComando::Assinar;
  if (i < AArgs.size() && (AArgs[i] == "--verify" || AArgs[i] == "verify"))
    ALinha.Comando = TLinha::TComando::Verificar;
  if (ALinha.Comando == TLinha::TComando::Nenhum) {
    AErro = "Error: command \"" + (AArgs.empty() ? std::string() : AArgs[0]) + "\" is not supported here\n";
    return kNaoSuportado;
  }
  for (++i; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    // Checked before the options that take a value, so that their ++i stays inside AArgs. The
    // value is taken as it is, even when it begins with "--".
    const bool temValor = i + 1 < AArgs.size();
    if (a.rfind("--", 0) != 0) {
      ALinha.Arquivos.push_back(a);
    } else if (a == "--insecure") {
      ALinha.Inseguro = true;
    } else if (!temValor) {
      AErro = "Error: option \"" + a + "\" needs a value\n";
      return 1;
    } else if (a == "--privkey-pem") {
      // A second --privkey-pem replaces the first list, whereas --trusted-pem, --id-attr and file
      // names accumulate.
      ALinha.Chave = Separar(AArgs[++i], ',');
    } else if (a == "--trusted-pem") {
      ALinha.Confiaveis.push_back(AArgs[++i]);
    } else if (a == "--id-attr" || a.rfind("--id-attr:", 0) == 0) {
      TIdentificador id;
      // 10 is the length of "--id-attr:", so "--id-attr:Id" gives "Id".
      id.Atributo = a == "--id-attr" ? "id" : a.substr(10);
      const std::string& no = AArgs[++i];
      // The last colon separates the two parts because a namespace may contain colons itself:
      // "urn:a:b:Node" gives the namespace "urn:a:b" and the element "Node".
      const size_t dois = no.rfind(':');
      id.Espaco = dois == std::string::npos ? "" : no.substr(0, dois);
      id.Elemento = dois == std::string::npos ? no : no.substr(dois + 1);
      ALinha.Ids.push_back(id);
    } else if (a == "--node-xpath") {
      ALinha.XPath = AArgs[++i];
    } else if (a == "--output") {
      ALinha.Saida = AArgs[++i];
    } else {
      AErro = "Error: option \"" + a + "\" is not supported here\n";
      return kNaoSuportado;
    }
  }
  if (ALinha.Arquivos.empty()) {
    AErro = "Error: no input file\n";
    return 1;
  }
  // Assinar relies on this check when it reads Chave[0] without testing the list.
  if (ALinha.Comando == TLinha::TComando::Assinar && (ALinha.Chave.empty() || ALinha.Arquivos.size() != 1)) {
    AErro = "Error: --sign takes a key (--privkey-pem) and one file\n";
    return kNaoSuportado;
  }
  return 0;
}

// The identifier attributes of every element the command line names, as xmlsec1 registers
// them; false for two elements with one identifier.
bool RegistrarIds(xmlDocPtr ADoc, xmlNodePtr ANo, const std::vector<TIdentificador>& AIds) {
  // The loop walks the siblings and the recursion at its end goes down to the children, so
  // elements that match no identifier are still searched below.
  for (xmlNodePtr no = ANo; no != nullptr; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    for (const TIdentificador& id : AIds) {
      if (id.Elemento != reinterpret_cast<const char*>(no->name)) continue;
      if (!id.Espaco.empty() && (no->ns == nullptr || id.Espaco != reinterpret_cast<const char*>(no->ns->href)))
        continue;
      xmlAttrPtr atributo = nullptr;
      // An attribute with a namespace prefix is passed over, even when its local name matches.
      for (xmlAttrPtr a = no->properties; a != nullptr; a = a->next)
        if (a->ns == nullptr && id.Atributo == reinterpret_cast<const char*>(a->name)) atributo = a;
      if (atributo == nullptr) continue;
      // The string is a copy that belongs to this function, so each way out below has to free it.
      xmlChar* valor = xmlNodeListGetString(ADoc, atributo->children, 1);
      if (valor == nullptr) continue;
      // Looking up first separates three cases: a free value is registered, a value already held
      // by this same attribute (two options naming it, for instance) is left alone, and a value
      // held by another attribute stops the walk. With two elements carrying Id="A1", the first
      // registers and the second fails.
      const xmlAttrPtr outro = xmlGetID(ADoc, valor);
      if (outro == nullptr) {
        xmlAddID(nullptr, ADoc, valor, atributo);
      } else if (outro != atributo) {
        Anotar(std::string("Error: duplicate ID attribute \"") + reinterpret_cast<const char*>(valor) + "\"\n");
        xmlFree(valor);
        return false;
      }
      xmlFree(valor);
    }
    if (!RegistrarIds(ADoc, no->children, AIds)) return false;
  }
  return true;
}

// The node the command works on: the one --node-xpath finds, else the document's first
// signature.
xmlNodePtr NoInicial(xmlDocPtr ADoc, const std::string& AXPath) {
  if (AXPath.empty()) {
    xmlNodePtr raiz = xmlDocGetRootElement(ADoc);
    return raiz ? xmlSecFindNode(raiz, xmlSecNodeSignature, xmlSecDSigNs) : nullptr;
  }
  // The context has no prefixes of its own registered, so an expression selects namespaced
  // elements by local-name() or namespace-uri(); an undeclared prefix makes the evaluation fail.
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(ADoc), xmlXPathFreeContext);
  if (!ctx) return nullptr;
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> r(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(AXPath.c_str()), ctx.get()), xmlXPathFreeObject);
  // As the program: exactly one node, or none to work on.
  if (!r || r->type != XPATH_NODESET || r->nodesetval == nullptr || r->nodesetval->nodeNr != 1) {
    Anotar("Error: xpath expression evaluation does not return a single node as expected\n");
    return nullptr;
  }
  // An element returned here belongs to ADoc, so it stays valid after the XPath result is freed.
  return r->nodesetval->nodeTab[0];
}

using TGerente = std::unique_ptr<xmlSecKeysMngr, decltype(&xmlSecKeysMngrDestroy)>;
using TContexto = std::unique_ptr<xmlSecDSigCtx, decltype(&xmlSecDSigCtxDestroy)>;

// All or nothing: one trusted certificate that does not load gives a null manager, and the caller
// then fails.
TGerente NovoGerente(const TLinha& ALinha) {
  TGerente gerente(xmlSecKeysMngrCreate(), xmlSecKeysMngrDestroy);
  if (!gerente || xmlSecOpenSSLAppDefaultKeysMngrInit(gerente.get()) < 0) return TGerente(nullptr, xmlSecKeysMngrDestroy);
  for (const std::string& ca : ALinha.Confiaveis)
    if (xmlSecOpenSSLAppKeysMngrCertLoad(gerente.get(), ca.c_str(), xmlSecKeyDataFormatPem, xmlSecKeyDataTypeTrusted) <
        0) {
      Anotar("Error: failed to load trusted certificate \"" + ca + "\"\n");
      return TGerente(nullptr, xmlSecKeysMngrDestroy);
    }
  return gerente;
}

// ANo must already hold the signature template; xmlsec fills in the digests and the signature
// value in the tree, and the whole document is then written out.
bool Assinar(const TLinha& ALinha, xmlDocPtr ADoc, xmlNodePtr ANo) {
  TGerente gerente = NovoGerente(ALinha);
  if (!gerente) return false;
  // Until ctx->signKey receives it, the key has no owner and each early return must destroy it;
  // afterwards destroying the context frees it.
  xmlSecKeyPtr chave = xmlSecOpenSSLAppKeyLoad(ALinha.Chave[0].c_str(), xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
  if (chave == nullptr) {
    Anotar("Error: failed to load private key from \"" + ALinha.Chave[0] + "\"\n");
    return false;
  }
  // Item 0 is the key itself, so with "k.pem,c1.pem,c2.pem" this attaches c1.pem and c2.pem to it.
  for (size_t i = 1; i < ALinha.Chave.size(); ++i)
    if (xmlSecOpenSSLAppKeyCertLoad(chave, ALinha.Chave[i].c_str(), xmlSecKeyDataFormatPem) < 0) {
      Anotar("Error: failed to load certificate \"" + ALinha.Chave[i] + "\"\n");
      xmlSecKeyDestroy(chave);
      return false;
    }
  xmlSecKeySetName(chave, reinterpret_cast<const xmlChar*>(ALinha.Chave[0].c_str()));
  // Declared after gerente so that it is destroyed first, since the context keeps a pointer to the
  // manager.
  TContexto ctx(xmlSecDSigCtxCreate(gerente.get()), xmlSecDSigCtxDestroy);
  if (!ctx) {
    xmlSecKeyDestroy(chave);
    return false;
  }
  ctx->signKey = chave;  // the context's from here on
  if (xmlSecDSigCtxSign(ctx.get(), ANo) < 0) {
    Anotar("Error: signature failed\n");
    return false;
  }
  if (ALinha.Saida.empty()) {
    xmlChar* texto = nullptr;
    int tamanho = 0;
    xmlDocDumpMemory(ADoc, &texto, &tamanho);
    if (texto) Anotar(std::string(reinterpret_cast<const char*>(texto), static_cast<size_t>(tamanho)));
    xmlFree(texto);
    return true;
  }
  FILE* f = std::fopen(ALinha.Saida.c_str(), "wb");
  if (f == nullptr) {
    Anotar("Error: failed to open output file \"" + ALinha.Saida + "\"\n");
    return false;
  }
  // fclose comes first in the return expression, so the file is closed even after a failed dump,
  // and an error while flushing on close also counts as failure.
  const bool escrito = xmlDocDump(f, ADoc) >= 0;
  return std::fclose(f) == 0 && escrito;
}

bool Verificar(const TLinha& ALinha, xmlNodePtr ANo) {
  TGerente gerente = NovoGerente(ALinha);
  if (!gerente) return false;
  TContexto ctx(xmlSecDSigCtxCreate(gerente.get()), xmlSecDSigCtxDestroy);
  if (!ctx) return false;
  // This drops the check of the certificates alone; the signature value and the reference digests
  // are still computed and compared.
  if (ALinha.Inseguro) ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
  // A negative result means that the verification could not be carried out. A signature that does
  // not match can return normally, and is told apart by ctx->status below.
  if (xmlSecDSigCtxVerify(ctx.get(), ANo) < 0) {
    Anotar("Error: signature verification failed\n");
    return false;
  }
  const bool ok = ctx->status == xmlSecDSigStatusSucceeded;
  // The counts are for the report and do not change the result, which comes from ctx->status. Two
  // references with one correct give "1/2".
  auto contar = [](xmlSecPtrList& ALista) {
    const xmlSecSize total = xmlSecPtrListGetSize(&ALista);
    xmlSecSize certas = 0;
    for (xmlSecSize i = 0; i < total; ++i) {
      auto* ref = static_cast<xmlSecDSigReferenceCtxPtr>(xmlSecPtrListGetItem(&ALista, i));
      if (ref != nullptr && ref->status == xmlSecDSigStatusSucceeded) ++certas;
    }
    return std::to_string(certas) + "/" + std::to_string(total);
  };
  Anotar(std::string(ok ? "OK" : "FAIL") + "\nSignedInfo References (ok/all): " + contar(ctx->signedInfoReferences) +
         "\nManifests References (ok/all): " + contar(ctx->manifestReferences) + "\n");
  return ok;
}

bool UmArquivo(const TLinha& ALinha, const std::string& AArquivo) {
  // Entities are replaced by their content while parsing, and network access is refused.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(xmlReadFile(AArquivo.c_str(), nullptr, XML_PARSE_NOENT | XML_PARSE_NONET),
                                                     xmlFreeDoc);
  if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
    Anotar("Error: failed to parse xml file \"" + AArquivo + "\"\n");
    return false;
  }
  if (!RegistrarIds(doc.get(), doc->children, ALinha.Ids)) return false;
  xmlNodePtr no = NoInicial(doc.get(), ALinha.XPath);
  if (no == nullptr) {
    Anotar("Error: failed to find default node with name=\"Signature\"" +
           (ALinha.XPath.empty() ? std::string() : " (--node-xpath " + ALinha.XPath + ")") + " in \"" + AArquivo + "\"\n");
    return false;
  }
  return ALinha.Comando == TLinha::TComando::Assinar ? Assinar(ALinha, doc.get(), no) : Verificar(ALinha, no);
}

}  // namespace

bool Xmlsec1Iniciado() {
  std::lock_guard<std::mutex> trava(gUmaPorVez);
  return Iniciado();
}

int ExecutarXmlsec1(const std::vector<std::string>& AArgs, std::string* ASaida) {
  std::lock_guard<std::mutex> trava(gUmaPorVez);
  std::string saida;
  gSaida = &saida;
  // libxml2's messages to this call's text while it runs; the previous handler back after.
  const xmlGenericErrorFunc anterior = xmlGenericError;
  // Handler and context are saved as a pair, because xmlSetGenericErrorFunc replaces both.
  void* const contextoAnterior = xmlGenericErrorContext;
  xmlSetGenericErrorFunc(nullptr, ErroLibxml);
  int rc = 0;
  TLinha linha;
  std::string erro;
  if (!Iniciado()) {
    saida += "Error: xmlsec initialization failed\n";
    rc = 1;
  } else if (AArgs.size() == 1 && AArgs[0] == "--version") {
    // Accepted as the sole argument; with anything after it, Ler refuses the line with 127.
    saida += std::string("xmlsec1 ") + XMLSEC_VERSION + " (openssl)\n";
  } else if ((rc = Ler(AArgs, linha, erro)) != 0) {
    saida += erro;
  } else {
    // Stops at the first document that fails: if b.xml fails among a.xml, b.xml and c.xml, the
    // text holds the result of a.xml and the errors of b.xml, and c.xml is not opened.
    for (const std::string& arquivo : linha.Arquivos) {
      if (UmArquivo(linha, arquivo)) continue;
      saida += "Error: failed to " +
               std::string(linha.Comando == TLinha::TComando::Assinar ? "sign" : "verify") + " file \"" + arquivo +
               "\"\n";
      rc = 1;
      break;
    }
  }
  xmlSetGenericErrorFunc(contextoAnterior, anterior);
  // saida is local, so the pointer must be cleared before it goes away.
  gSaida = nullptr;
  // Appended, so text the caller already had in the string is kept.
  if (ASaida) *ASaida += saida;
  return rc;
}

}  // namespace testsupport
