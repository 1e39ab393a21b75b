#include "VexaXmlDocument.hpp"

#include <algorithm>

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <utility>

#include "VexaPaginaHtml.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

int XmlSafeParseOptions() { return XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING; }

namespace {

// The options for a text of this size: the safe ones, and for a text longer than the
// longest text node libxml2 takes by default (10 MB), its option for large documents, so
// that a document a service carries as one text (a page of thousands of NFS-e escaped or
// in CDATA) is read. A shorter text cannot hold such a node and is parsed as before;
// entities stay unsubstituted and the nesting depth bounded either way.
int OpcoesParaTamanho(size_t ATamanho) {
  return XmlSafeParseOptions() | (ATamanho > XML_MAX_TEXT_LENGTH ? XML_PARSE_HUGE : 0);
}

}  // namespace

// Where one element lies in the text it was parsed from: its '<', the end of its start
// tag (before the '>' or "/>") and the end of its end tag.
struct TFaixaElemento {
  size_t Inicio = 0;
  size_t FimAbertura = 0;
  size_t Fim = 0;
  bool Podado = false;  // kept closed: its content was not built (TVexaXmlPoda)
};

struct TVexaXmlDocument::TFonte {
  // Held with whoever else holds it (the answer a client received, for one).
  std::shared_ptr<const std::string> Texto;
  // Its size when parsed (TrocarTexto checks the new holder against it).
  size_t Tamanho = 0;
  // Element i + 1 of the parse (its number is kept in the libxml2 node's _private).
  std::vector<TFaixaElemento> Faixas;
  // Some element was kept closed: the tree is only whole together with this text.
  bool TemPodados = false;
  // Where the closed elements start, in the order of the text.
  std::vector<size_t> InicioPodados;
  // The text is this part of a larger received text (LoadFromXml of a TTrechoRecebido).
  TTrechoRecebido Origem;
};

namespace {

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string FromX(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// Takes over a string allocated by libxml2.
std::string TakeX(xmlChar* s) {
  std::string r = FromX(s);
  if (s) xmlFree(s);
  return r;
}

void EnsureLibXml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

std::string ErrorText(const xmlError* err, const char* fallback) {
  std::string msg = err && err->message ? std::string(err->message) : std::string(fallback);
  while (!msg.empty() && static_cast<unsigned char>(msg.back()) <= 32) msg.pop_back();
  return msg.empty() ? std::string(fallback) : msg;
}

// What is wrong with a text the parser refused, in the words of whoever reads the
// program's messages (the parser's own are English): the kind of fault by its code.
const char* MotivoDoParser(int ACodigo) {
  switch (ACodigo) {
    case XML_ERR_DOCUMENT_START:
    case XML_ERR_DOCUMENT_EMPTY: return "o texto não começa com um elemento";
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT: return "há texto depois do fim do documento";
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_NOT_WELL_BALANCED: return "o texto termina antes de fechar os seus elementos (está cortado)";
    case XML_ERR_TAG_NAME_MISMATCH: return "a marca de fim de um elemento não é a do seu início";
    case XML_ERR_NAME_REQUIRED:
    case XML_ERR_GT_REQUIRED:
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_SPACE_REQUIRED:
    case XML_ERR_EQUAL_REQUIRED: return "uma marca de elemento mal formada";
    case XML_ERR_LT_IN_ATTRIBUTE:
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
    case XML_ERR_STRING_NOT_STARTED:
    case XML_ERR_STRING_NOT_CLOSED:
    case XML_ERR_LITERAL_NOT_STARTED:
    case XML_ERR_LITERAL_NOT_FINISHED: return "um atributo mal formado";
    case XML_ERR_ATTRIBUTE_REDEFINED: return "um atributo repetido no mesmo elemento";
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_CHARREF: return "um caractere que o XML não admite";
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING: return "um \"&\" que não inicia uma referência válida";
    case XML_ERR_INVALID_ENCODING: return "bytes que não estão na codificação do documento";
    case XML_ERR_UNSUPPORTED_ENCODING: return "uma codificação que o leitor não conhece";
    case XML_ERR_COMMENT_NOT_FINISHED: return "um comentário sem fim";
    case XML_ERR_CDATA_NOT_FINISHED: return "uma seção CDATA sem fim";
    case XML_ERR_XMLDECL_NOT_STARTED:
    case XML_ERR_XMLDECL_NOT_FINISHED:
    case XML_ERR_RESERVED_XML_NAME: return "a declaração XML mal formada ou fora do início";
    case XML_NS_ERR_UNDEFINED_NAMESPACE: return "um prefixo de namespace não declarado";
    default: return nullptr;
  }
}

// Notes during a parse where each element starts and ends in the text. The parser is
// at the end of a start tag when it reports the element and just after its end tag
// when it reports the end; the '<' is the last one before the end of the start tag (an
// attribute value holds none). Positions are only those of the text itself: a text the
// parser converts from another encoding, or elements of an entity's replacement text,
// make the record void.
struct TRegistroFaixas {
  xmlParserCtxtPtr Ctxt = nullptr;
  std::string_view Texto;
  // Text the parser reads at this place of Texto that Texto does not hold (the namespace
  // declarations a part of a larger text takes on its start tag): places after it are
  // places in Texto once its size is taken off.
  size_t Insercao = std::string_view::npos;
  size_t TamanhoInsercao = 0;
  std::vector<TFaixaElemento> Faixas;
  bool Valido = true;
  // Elements kept closed (TVexaXmlPoda): the depth of the element being parsed (the
  // root is 1) and, inside a closed element, how deep in it the parser is.
  const TVexaXmlPoda* Poda = nullptr;
  int Profundidade = 0;
  int DentroPodado = 0;
  bool Podou = false;
  // The handlers of the content that build the tree, called outside closed elements.
  charactersSAXFunc Caracteres = nullptr;
  ignorableWhitespaceSAXFunc Brancos = nullptr;
  cdataBlockSAXFunc CData = nullptr;
  commentSAXFunc Comentario = nullptr;
  processingInstructionSAXFunc Instrucao = nullptr;
  referenceSAXFunc Referencia = nullptr;
};

TRegistroFaixas* Registro(void* ctx) {
  return static_cast<TRegistroFaixas*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

bool DentroDePodado(void* ctx) {
  const TRegistroFaixas* r = Registro(ctx);
  return r && r->DentroPodado > 0;
}

bool PodaFecha(const TVexaXmlPoda& p, int Profundidade, std::string_view Nome) {
  if (p.Profundidade > 0 && Profundidade >= p.Profundidade) return true;
  for (const std::string& n : p.Nomes)
    if (n == Nome) return true;
  return false;
}

void CaracteresPodados(void* ctx, const xmlChar* ch, int len) {
  if (!DentroDePodado(ctx)) Registro(ctx)->Caracteres(ctx, ch, len);
}
void BrancosPodados(void* ctx, const xmlChar* ch, int len) {
  if (!DentroDePodado(ctx)) Registro(ctx)->Brancos(ctx, ch, len);
}
void CDataPodado(void* ctx, const xmlChar* ch, int len) {
  if (!DentroDePodado(ctx)) Registro(ctx)->CData(ctx, ch, len);
}
void ComentarioPodado(void* ctx, const xmlChar* v) {
  if (!DentroDePodado(ctx)) Registro(ctx)->Comentario(ctx, v);
}
void InstrucaoPodada(void* ctx, const xmlChar* t, const xmlChar* d) {
  if (!DentroDePodado(ctx)) Registro(ctx)->Instrucao(ctx, t, d);
}
void ReferenciaPodada(void* ctx, const xmlChar* n) {
  if (!DentroDePodado(ctx)) Registro(ctx)->Referencia(ctx, n);
}

// Where the parser is, as a place in the record's text (the text it was given to read
// there, without what was read in between: TRegistroFaixas::Insercao).
size_t PosicaoNoTexto(xmlParserCtxtPtr c, const TRegistroFaixas& r) {
  const size_t p = static_cast<size_t>(c->input->consumed) + static_cast<size_t>(c->input->cur - c->input->base);
  if (p < r.Insercao) return p;
  return p >= r.Insercao + r.TamanhoInsercao ? p - r.TamanhoInsercao : r.Insercao;
}

TRegistroFaixas* RegistroDoParse(xmlParserCtxtPtr c) {
  auto* r = static_cast<TRegistroFaixas*>(c->_private);
  if (!r || !r->Valido) return nullptr;
  if (c != r->Ctxt || c->inputNr != 1 || !c->node || !c->input || (c->input->buf && c->input->buf->encoder)) {
    r->Valido = false;
    return nullptr;
  }
  return r;
}

void InicioElementoRegistrado(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI,
                              int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int nb_defaulted,
                              const xmlChar** attributes) {
  // Inside a closed element nothing is built.
  if (TRegistroFaixas* p = Registro(ctx); p && p->DentroPodado > 0) {
    ++p->DentroPodado;
    return;
  }
  xmlSAX2StartElementNs(ctx, localname, prefix, URI, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                        attributes);
  auto* c = static_cast<xmlParserCtxtPtr>(ctx);
  bool fechar = false;
  if (TRegistroFaixas* p = Registro(ctx)) {
    ++p->Profundidade;
    if (p->Poda && PodaFecha(*p->Poda, p->Profundidade, reinterpret_cast<const char*>(localname))) {
      fechar = true;
      p->DentroPodado = 1;
      p->Podou = true;
    }
  }
  TRegistroFaixas* r = RegistroDoParse(c);
  if (!r) return;
  const size_t fimAbertura = PosicaoNoTexto(c, *r);
  const size_t inicio = fimAbertura < r->Texto.size() ? r->Texto.rfind('<', fimAbertura) : std::string_view::npos;
  if (inicio == std::string_view::npos) {
    r->Valido = false;
    return;
  }
  r->Faixas.push_back({inicio, fimAbertura, 0, fechar});
  c->node->_private = reinterpret_cast<void*>(static_cast<uintptr_t>(r->Faixas.size()));
}

void FimElementoRegistrado(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI) {
  if (TRegistroFaixas* p = Registro(ctx)) {
    if (p->DentroPodado > 1) {
      --p->DentroPodado;
      return;
    }
    p->DentroPodado = 0;
    --p->Profundidade;
  }
  auto* c = static_cast<xmlParserCtxtPtr>(ctx);
  if (TRegistroFaixas* r = RegistroDoParse(c)) {
    const auto n = reinterpret_cast<uintptr_t>(c->node->_private);
    const size_t fim = PosicaoNoTexto(c, *r);
    if (n == 0 || n > r->Faixas.size() || fim > r->Texto.size())
      r->Valido = false;
    else
      r->Faixas[n - 1].Fim = fim;
  }
  xmlSAX2EndElementNs(ctx, localname, prefix, URI);
}

// The text handed to the parser a piece at a time, as it asks for more: its parts one
// after the other, read where each is held.
struct TLeituraDoTexto {
  std::string_view Partes[3];
  size_t Atual = 0;
};

int LerPedacoDoTexto(void* AContexto, char* ABuffer, int ATamanho) {
  auto* l = static_cast<TLeituraDoTexto*>(AContexto);
  const size_t quer = static_cast<size_t>(ATamanho > 0 ? ATamanho : 0);
  size_t dado = 0;
  while (dado < quer && l->Atual < std::size(l->Partes)) {
    std::string_view& parte = l->Partes[l->Atual];
    const size_t n = std::min(parte.size(), quer - dado);
    // An empty part (no insertion) may hold no address at all: nothing is copied from it.
    if (n > 0) std::memcpy(ABuffer + dado, parte.data(), n);
    parte.remove_prefix(n);
    dado += n;
    if (parte.empty()) ++l->Atual;
  }
  return static_cast<int>(dado);
}

// What a parse reads: a text, with AInsercao read at the place APosicao of it (none by
// default).
struct TTextoLido {
  TTextoLido(std::string_view ATexto) : Texto(ATexto) {}  // NOLINT: a text is read as it is
  TTextoLido(std::string_view ATexto, size_t APosicao, std::string_view AInsercao)
      : Texto(ATexto), Posicao(APosicao), Insercao(AInsercao) {}
  std::string_view Texto;
  size_t Posicao = std::string_view::npos;
  std::string_view Insercao;
  size_t size() const { return Texto.size() + Insercao.size(); }
};

// The parse of xmlCtxtReadMemory, with the text read where it is held: the parser takes
// it a piece at a time into its own small buffer, which it reuses as it goes, instead of
// a copy of the whole text made first (an answer may be tens of megabytes). The
// document is null when the text is not well-formed.
xmlDocPtr LerNoLugar(xmlParserCtxtPtr ctxt, const TTextoLido& ATexto, const char* url, int opcoes) {
  TLeituraDoTexto leitura;
  const size_t p = std::min(ATexto.Posicao, ATexto.Texto.size());
  leitura.Partes[0] = ATexto.Texto.substr(0, p);
  leitura.Partes[1] = ATexto.Insercao;
  leitura.Partes[2] = ATexto.Texto.substr(p);
  return xmlCtxtReadIO(ctxt, LerPedacoDoTexto, nullptr, &leitura, url, nullptr, opcoes);
}

// The first fault of a parse: the parser goes on past it, and what it meets afterwards
// (an end of text it did not expect, text after a root it took as closed) follows from it.
struct TFalhaDoParse {
  int Codigo = XML_ERR_OK;
  int Linha = 0;
  int Coluna = 0;
  // The bytes at the fault that are no character of the text's encoding (Codificacao),
  // in hexadecimal ("0xF3"); empty when the fault is another.
  std::string Bytes;
  std::string Codificacao;
  // A character at the fault that XML does not admit; -1 when none is known.
  long Caractere = -1;
};

// The parse running on this thread: what it reads and where it notes its first fault
// (SafeParse).
struct TParseEmCurso {
  const TTextoLido& Texto;
  TFalhaDoParse& Falha;
};
thread_local TParseEmCurso* tlParse = nullptr;

// Up to ATamanho bytes of what the parser reads, from its place APosicao on.
std::string_view BytesLidos(const TTextoLido& ATexto, size_t APosicao, size_t ATamanho) {
  if (!ATexto.Insercao.empty() && APosicao >= ATexto.Posicao) {
    if (APosicao - ATexto.Posicao < ATexto.Insercao.size())
      return ATexto.Insercao.substr(APosicao - ATexto.Posicao, ATamanho);
    APosicao -= ATexto.Insercao.size();
  }
  return APosicao < ATexto.Texto.size() ? ATexto.Texto.substr(APosicao, ATamanho) : std::string_view();
}

// The bytes at the start of ABytes that begin no UTF-8 character: a byte that starts
// none, or a start byte with the continuation bytes after it, fewer than it announces
// or making no character (an overlong form, a surrogate); empty where a character starts.
std::string_view ForaDoUTF8(std::string_view ABytes) {
  if (ABytes.empty()) return {};
  size_t p = 0;
  if (Utf8Next(ABytes, p) != 0xFFFD || p != 1) return {};
  const auto b0 = static_cast<unsigned char>(ABytes[0]);
  const size_t anunciados = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 1;
  size_t n = 1;
  while (n < anunciados && n < ABytes.size() && (static_cast<unsigned char>(ABytes[n]) & 0xC0) == 0x80) ++n;
  return ABytes.substr(0, n);
}

bool CaractereDoXml(char32_t c) { return c <= 0x10FFFF && xmlIsCharQ(static_cast<int>(c)); }

std::string EmHexadecimal(std::string_view ABytes) {
  std::string r;
  for (const char b : ABytes) {
    char h[8];
    std::snprintf(h, sizeof h, "%s0x%02X", r.empty() ? "" : " ", static_cast<unsigned char>(b));
    r += h;
  }
  return r;
}

// What stands in the document's own text where the parser stopped (an entity's text is
// not examined): bytes that are no character of the text's encoding, or a character XML
// does not admit. The parser tells both as an invalid character, or as whatever it was
// reading when it met them (a name, the end of the text).
void ExaminarOndeParou(xmlParserCtxtPtr c, const TTextoLido& ATexto, TFalhaDoParse& AFalha) {
  if (!c || !c->input || c->inputNr != 1 || !c->input->cur || !c->input->base) return;
  const xmlParserInputBufferPtr buf = c->input->buf;
  if (buf && buf->encoder) {
    if (c->input->cur < c->input->end) {
      // The converted text (UTF-8) where the parser's cursor stands: a character XML does
      // not admit (the parser names another one in some places, as the one before it in
      // a comment).
      const std::string_view aqui(reinterpret_cast<const char*>(c->input->cur),
                                  std::min<size_t>(4, static_cast<size_t>(c->input->end - c->input->cur)));
      size_t q = 0;
      if (const char32_t ch = Utf8Next(aqui, q); !CaractereDoXml(ch)) AFalha.Caractere = static_cast<long>(ch);
      return;
    }
    // A text the parser converts: a conversion that failed ends the converted text,
    // and the parser stops at its end, where the bytes it could not convert begin (some
    // converters, US-ASCII's among them, stop without noting the failure: the bytes left
    // after the place the parser read up to tell it).
    const long lido = xmlByteConsumed(c);
    if (lido < 0) return;
    const std::string nome = UpperCase(buf->encoder->name ? buf->encoder->name : "");
    const size_t unidade = nome.rfind("UTF-16", 0) == 0 ? 2 : 1;  // one character's unit at least
    const std::string_view bytes = BytesLidos(ATexto, static_cast<size_t>(lido), unidade);
    if (bytes.empty()) return;
    AFalha.Bytes = EmHexadecimal(bytes);
    AFalha.Codificacao = nome;
    return;
  }
  // The text as it is (UTF-8): where the parser's cursor stands.
  const size_t p = static_cast<size_t>(c->input->consumed) + static_cast<size_t>(c->input->cur - c->input->base);
  const std::string_view aqui = BytesLidos(ATexto, p, 4);
  if (const std::string_view fora = ForaDoUTF8(aqui); !fora.empty()) {
    AFalha.Bytes = EmHexadecimal(fora);
    AFalha.Codificacao = "UTF-8";
    return;
  }
  if (aqui.empty()) return;
  size_t q = 0;
  if (const char32_t ch = Utf8Next(aqui, q); !CaractereDoXml(ch)) AFalha.Caractere = static_cast<long>(ch);
}

// The structured error handler of a parse's own SAX2 handler: the first fault that
// breaks the text's form (a namespace's fault does not stop the parse).
void NotarFalhaDoParse(void*, xmlErrorPtr AErro) {
  TParseEmCurso* parse = tlParse;
  if (!parse || !AErro || AErro->level != XML_ERR_FATAL || parse->Falha.Codigo != XML_ERR_OK) return;
  TFalhaDoParse& f = parse->Falha;
  f.Codigo = AErro->code;
  f.Linha = AErro->line;
  f.Coluna = AErro->int2;
  ExaminarOndeParou(static_cast<xmlParserCtxtPtr>(AErro->ctxt), parse->Texto, f);
  // A character reference, or a character the parser had already passed: its value.
  if (f.Bytes.empty() && f.Caractere < 0 && AErro->code == XML_ERR_INVALID_CHAR && AErro->int1 > 0)
    f.Caractere = AErro->int1;
}

// The message of a failed parse: "XML mal formado na linha 1, coluna 187: <fault>";
// bytes outside the text's encoding are given with it ("...: bytes que não estão na
// codificação do documento (UTF-8): 0xF3"), a character XML does not admit by its
// number ("...: um caractere que o XML não admite (U+0001)").
std::string ErroDoParser(const TFalhaDoParse& AFalha) {
  if (AFalha.Codigo == XML_ERR_OK) return "Erro ao carregar o XML";
  std::string msg = "XML mal formado";
  if (AFalha.Linha > 0) {
    msg += " na linha " + std::to_string(AFalha.Linha);
    if (AFalha.Coluna > 0) msg += ", coluna " + std::to_string(AFalha.Coluna);
  }
  if (!AFalha.Bytes.empty()) {
    msg += std::string(": ") + MotivoDoParser(XML_ERR_INVALID_ENCODING) + " (" + AFalha.Codificacao +
           "): " + AFalha.Bytes;
  } else if (AFalha.Caractere >= 0) {
    char numero[24];
    std::snprintf(numero, sizeof numero, "U+%04lX", static_cast<unsigned long>(AFalha.Caractere));
    msg += std::string(": ") + MotivoDoParser(XML_ERR_INVALID_CHAR) + " (" + numero + ")";
  } else if (const char* motivo = MotivoDoParser(AFalha.Codigo)) {
    msg += std::string(": ") + motivo;
  }
  return msg;
}

// The line and column of AFalha, a fault in a text that AAntes comes before in a larger
// one, made those of the larger text.
void NoTextoMaior(TFalhaDoParse& AFalha, std::string_view AAntes) {
  if (AAntes.empty() || AFalha.Linha <= 0) return;
  const size_t quebra = AAntes.rfind('\n');
  if (AFalha.Linha == 1 && AFalha.Coluna > 0) {
    // The characters of the larger text's line before the part (UTF-8: the bytes that
    // begin one).
    const std::string_view linha = quebra == std::string_view::npos ? AAntes : AAntes.substr(quebra + 1);
    for (const char b : linha)
      if ((static_cast<unsigned char>(b) & 0xC0) != 0x80) ++AFalha.Coluna;
  }
  AFalha.Linha += static_cast<int>(std::count(AAntes.begin(), AAntes.end(), '\n'));
}

// Parses a document from memory with the safe options (url: the base name of the
// document, or null); raises EVexaXmlException saying where the text breaks and how
// (ErroDoParser) on failure. With a record, the elements' places in the text are noted
// in it. AAntes: what comes before the text in a larger one whose line and column a
// fault is told at (none: the text's own).
xmlDocPtr SafeParse(const TTextoLido& text, const char* url, TRegistroFaixas* registro = nullptr,
                    int opcoes = 0, std::string_view AAntes = {}) {
  EnsureLibXml();
  if (text.size() > static_cast<size_t>(INT_MAX)) throw EVexaXmlException("Documento XML muito grande.");
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw EVexaXmlException("Não foi possível carregar a biblioteca LibXml2.");
  if (registro) {
    // The context's own copy of the SAX2 handler: only this parse is affected.
    registro->Ctxt = ctxt;
    registro->Texto = text.Texto;
    if (!text.Insercao.empty()) {
      registro->Insercao = text.Posicao;
      registro->TamanhoInsercao = text.Insercao.size();
    }
    ctxt->_private = registro;
    ctxt->sax->startElementNs = InicioElementoRegistrado;
    ctxt->sax->endElementNs = FimElementoRegistrado;
    if (registro->Poda) {
      xmlSAXHandler* sax = ctxt->sax;
      registro->Caracteres = sax->characters;
      registro->Brancos = sax->ignorableWhitespace;
      registro->CData = sax->cdataBlock;
      registro->Comentario = sax->comment;
      registro->Instrucao = sax->processingInstruction;
      registro->Referencia = sax->reference;
      if (sax->characters) sax->characters = CaracteresPodados;
      if (sax->ignorableWhitespace) sax->ignorableWhitespace = BrancosPodados;
      if (sax->cdataBlock) sax->cdataBlock = CDataPodado;
      if (sax->comment) sax->comment = ComentarioPodado;
      if (sax->processingInstruction) sax->processingInstruction = InstrucaoPodada;
      if (sax->reference) sax->reference = ReferenciaPodada;
    }
  }
  // The first fault is noted as it comes (the context keeps only the last one).
  TFalhaDoParse falha;
  TParseEmCurso parse{text, falha};
  TParseEmCurso* const anterior = std::exchange(tlParse, &parse);
  ctxt->sax->serror = NotarFalhaDoParse;
  xmlDocPtr doc = LerNoLugar(ctxt, text, url, OpcoesParaTamanho(text.size()) | opcoes);
  tlParse = anterior;
  if (!doc) {
    if (falha.Codigo == XML_ERR_OK) {
      falha.Codigo = ctxt->lastError.code;
      falha.Linha = ctxt->lastError.line;
      falha.Coluna = ctxt->lastError.int2;
    }
    xmlFreeParserCtxt(ctxt);
    NoTextoMaior(falha, AAntes);
    throw EVexaXmlException(ErroDoParser(falha));
  }
  xmlFreeParserCtxt(ctxt);
  // Entities a document declares for itself are never taken: their references would be
  // expanded wherever the text of an element is read.
  if (doc->intSubset && (doc->intSubset->entities || doc->intSubset->pentities)) {
    xmlFreeDoc(doc);
    throw EVexaXmlEntidades("Documento XML com declaração de entidades não é aceito.");
  }
  return doc;
}

std::string_view NameView(const xmlNode* n) {
  return n && n->name ? std::string_view(reinterpret_cast<const char*>(n->name)) : std::string_view();
}

std::string_view LocalPart(std::string_view name) {
  size_t p = name.find(':');
  return p == std::string_view::npos ? name : name.substr(p + 1);
}

// Points every reference to `from` in the subtree of `root` (the element and attribute
// namespaces) to `to`.
void ReplaceNsRefs(xmlNodePtr root, xmlNsPtr from, xmlNsPtr to) {
  if (!root) return;
  if (root->type == XML_ELEMENT_NODE) {
    if (root->ns == from) root->ns = to;
    for (xmlAttrPtr a = root->properties; a; a = a->next)
      if (a->ns == from) a->ns = to;
  }
  if (root->type == XML_ENTITY_REF_NODE) return;
  for (xmlNodePtr c = root->children; c; c = c->next) ReplaceNsRefs(c, from, to);
}

}  // namespace

namespace {

// SAX events of the content that build nothing: a check of the text alone.
void SemElementoInicio(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                       const xmlChar**) {}
void SemElementoFim(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void SemTexto(void*, const xmlChar*, int) {}
void SemInstrucao(void*, const xmlChar*, const xmlChar*) {}
void SemComentarioOuReferencia(void*, const xmlChar*) {}

}  // namespace

bool XmlBemFormado(std::string_view ATexto, bool ATextoUTF8) {
  // The same parse as SafeParse, with the same options and the same refusal of
  // documents that declare entities, but no tree is built for the content.
  EnsureLibXml();
  if (ATexto.size() > static_cast<size_t>(INT_MAX)) return false;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return false;
  xmlSAXHandler* sax = ctxt->sax;
  sax->startElementNs = SemElementoInicio;
  sax->endElementNs = SemElementoFim;
  sax->characters = SemTexto;
  sax->ignorableWhitespace = SemTexto;
  sax->cdataBlock = SemTexto;
  sax->processingInstruction = SemInstrucao;
  sax->comment = SemComentarioOuReferencia;
  sax->reference = SemComentarioOuReferencia;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, ATexto.data(), static_cast<int>(ATexto.size()), nullptr, nullptr,
                                    OpcoesParaTamanho(ATexto.size()) | (ATextoUTF8 ? XML_PARSE_IGNORE_ENC : 0));
  xmlFreeParserCtxt(ctxt);
  if (!doc) return false;
  const bool entidades = doc->intSubset && (doc->intSubset->entities || doc->intSubset->pentities);
  xmlFreeDoc(doc);
  return !entidades;
}

// ---------------------------------------------------------------------------
// HTML pages

namespace {

bool BrancoAscii(char c) { return static_cast<unsigned char>(c) <= 32; }

// ATexto from p on begins with APrefixo, ASCII letters compared without case.
bool ComecaSemCaixa(std::string_view ATexto, size_t p, std::string_view APrefixo) {
  if (ATexto.size() - p < APrefixo.size()) return false;
  for (size_t i = 0; i < APrefixo.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(ATexto[p + i])) != std::tolower(static_cast<unsigned char>(APrefixo[i])))
      return false;
  return true;
}

}  // namespace

bool EhPaginaHtml(std::string_view ATexto) {
  size_t p = ATexto.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (;;) {
    while (p < ATexto.size() && BrancoAscii(ATexto[p])) ++p;
    std::string_view fim;
    if (ATexto.compare(p, 5, "<?xml") == 0) fim = "?>";
    else if (ATexto.compare(p, 4, "<!--") == 0) fim = "-->";
    else break;
    const size_t f = ATexto.find(fim, p);
    if (f == std::string_view::npos) return false;
    p = f + fim.size();
  }
  for (std::string_view inicio : {std::string_view("<!doctype"), std::string_view("<html")}) {
    if (!ComecaSemCaixa(ATexto, p, inicio)) continue;
    size_t q = p + inicio.size();
    if (inicio == "<!doctype") {
      if (q >= ATexto.size() || !BrancoAscii(ATexto[q])) return false;
      while (q < ATexto.size() && BrancoAscii(ATexto[q])) ++q;
      if (!ComecaSemCaixa(ATexto, q, "html")) return false;
      q += 4;
    }
    return q == ATexto.size() || BrancoAscii(ATexto[q]) || ATexto[q] == '>' || ATexto[q] == '/';
  }
  return false;
}

std::string TextoElementoHtml(std::string_view AHtml, std::string_view ATag) {
  EnsureLibXml();
  if (AHtml.empty() || AHtml.size() > static_cast<size_t>(INT_MAX)) return {};
  htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
  if (!ctxt) return {};
  const char* codificacao = IsValidUtf8(AHtml) ? "UTF-8" : "windows-1252";
  htmlDocPtr doc = htmlCtxtReadMemory(ctxt, AHtml.data(), static_cast<int>(AHtml.size()), nullptr, codificacao,
                                      HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
  htmlFreeParserCtxt(ctxt);
  if (!doc) return {};
  // Document order, without recursion: the first element of that name.
  std::vector<xmlNodePtr> pilha;
  if (doc->children) pilha.push_back(doc->children);
  xmlNodePtr achado = nullptr;
  while (!pilha.empty() && achado == nullptr) {
    xmlNodePtr n = pilha.back();
    pilha.pop_back();
    if (n->next) pilha.push_back(n->next);
    if (n->type != XML_ELEMENT_NODE) continue;
    if (n->name && ComecaSemCaixa(reinterpret_cast<const char*>(n->name), 0, ATag) &&
        std::strlen(reinterpret_cast<const char*>(n->name)) == ATag.size())
      achado = n;
    else if (n->children)
      pilha.push_back(n->children);
  }
  std::string r;
  if (achado) {
    xmlChar* conteudo = xmlNodeGetContent(achado);
    const std::string_view texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
    // Blanks: the ASCII ones and the no-break space (&nbsp;).
    bool branco = false;
    for (size_t i = 0; i < texto.size(); ++i) {
      const bool nbsp = texto.compare(i, 2, "\xC2\xA0") == 0;
      if (BrancoAscii(texto[i]) || nbsp) {
        branco = !r.empty();
        i += nbsp ? 1 : 0;
        continue;
      }
      if (branco) r += ' ';
      branco = false;
      r += texto[i];
    }
    xmlFree(conteudo);
  }
  xmlFreeDoc(doc);
  return r;
}

std::string TextoDaResposta(std::string_view ATexto) {
  std::string texto(ATexto);
  if (EhPaginaHtml(ATexto)) {
    texto = TextoElementoHtml(ATexto, "title");
    if (texto.empty()) texto = TextoElementoHtml(ATexto, "body");
  }
  return Copy(texto, 1, 300);
}

// ---------------------------------------------------------------------------
// Lists

template <class T>
void TVexaXmlWrapperList<T>::Remove(T* AItem) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if (it->get() == AItem) {
      if (FParent && FParent->FXmlDoc) FParent->FXmlDoc->DescartarFonte();
      FItems.erase(it);
      return;
    }
  }
  throw EVexaXmlException("Item não se encontra na lista.");
}

template class TVexaXmlWrapperList<TVexaXmlNode>;
template class TVexaXmlWrapperList<TVexaXmlAttribute>;
template class TVexaXmlWrapperList<TVexaXmlNamespace>;

TVexaXmlNode* TVexaXMLNodeList::Find(std::string_view Name) const {
  for (const auto& n : FItems)
    if (NameView(n->FXmlNode) == Name) return n.get();
  return nullptr;
}

TVexaXmlNodeArray TVexaXMLNodeList::FindAll(std::string_view Name) const {
  TVexaXmlNodeArray r;
  for (const auto& n : FItems)
    if (NameView(n->FXmlNode) == Name) r.push_back(n.get());
  return r;
}

namespace {

// Whether the local part of a node's name (after its first ':'; the whole name without
// one) is Name, for a Name without ':', without measuring the name first: the searches of
// the readers ask this of every child they pass. AComPrefixo: whether the name has a ':'
// (TVexaXmlNode::FNomeComPrefixo); a name without one is only ever equal to Name whole.
bool LocalIgual(const xmlNode* ANo, bool AComPrefixo, std::string_view Name) {
  const auto* s = reinterpret_cast<const unsigned char*>(ANo ? ANo->name : nullptr);
  if (!s) return Name.empty();
  const size_t n = Name.size();
  size_t i = 0;
  while (i < n && s[i] == static_cast<unsigned char>(Name[i])) ++i;
  if (i == n && s[n] == '\0') return true;
  if (!AComPrefixo) return false;
  // The part read matched Name, so it holds no ':'; the local part starts after the first.
  const char* dp = std::strchr(reinterpret_cast<const char*>(s) + i, ':');
  if (!dp) return false;
  s = reinterpret_cast<const unsigned char*>(dp) + 1;
  for (i = 0; i < n; ++i)
    if (s[i] != static_cast<unsigned char>(Name[i])) return false;
  return s[n] == '\0';
}

// The same for any Name.
bool NomeLocalIgual(const xmlNode* ANo, bool AComPrefixo, std::string_view Name) {
  if (Name.find(':') == std::string_view::npos) return LocalIgual(ANo, AComPrefixo, Name);
  return LocalPart(NameView(ANo)) == Name;
}

// Whether the name libxml2 holds for the node has a ':'.
bool NomeComPrefixo(const xmlNode* ANo) {
  return ANo && ANo->name && std::strchr(reinterpret_cast<const char*>(ANo->name), ':') != nullptr;
}

}  // namespace

TVexaXmlNode* TVexaXMLNodeList::FindAnyNs(std::string_view Name) const {
  const bool semPrefixo = Name.find(':') == std::string_view::npos;
  for (const auto& n : FItems)
    if (semPrefixo ? LocalIgual(n->FXmlNode, n->FNomeComPrefixo, Name)
                   : NomeLocalIgual(n->FXmlNode, n->FNomeComPrefixo, Name))
      return n.get();
  return nullptr;
}

TVexaXmlNodeArray TVexaXMLNodeList::FindAllAnyNs(std::string_view Name) const {
  TVexaXmlNodeArray r;
  for (const auto& n : FItems)
    if (NomeLocalIgual(n->FXmlNode, n->FNomeComPrefixo, Name)) r.push_back(n.get());
  return r;
}

TVexaXmlAttribute* TVexaXMLAttributeList::Items(std::string_view AName) const {
  for (const auto& a : FItems)
    if (a->xmlAttInternal && a->Name() == AName) return a.get();
  return nullptr;
}

TVexaXmlNamespace* TVexaXMLNamespaceList::Add(std::string_view ANamespace, std::string_view APrefix) {
  std::string href(ANamespace), prefix(APrefix);
  FParent->FXmlDoc->DescartarFonte();
  xmlNodePtr node = FParent->FXmlNode;
  xmlNsPtr ns = xmlNewNs(node, X(href), prefix.empty() ? nullptr : X(prefix));
  if (!ns) throw EVexaXmlException("Erro ao adicionar namespace");
  xmlSetNs(node, ns);
  return Insert(std::make_unique<TVexaXmlNamespace>(FParent, ns));
}

// ---------------------------------------------------------------------------
// TVexaXmlNode

namespace {

// The memory of wrappers let go, kept by each thread for its next ones (at most
// kNosGuardados of them; plain thread data, reached without a call), and given back to
// the allocator when the thread ends. A wrapper let go after that (a document destroyed
// as the process ends) goes back to the allocator at once.
constexpr size_t kNosGuardados = 1024;

struct TNosGuardados {
  void* Livres[kNosGuardados];
  size_t N;
  bool Devolvidos;  // the thread is ending: nothing more is kept
  bool Registrados;  // tl_DevolverNos will give them back
};
thread_local TNosGuardados tl_Nos{};

struct TDevolverNos {
  ~TDevolverNos() {
    tl_Nos.Devolvidos = true;
    while (tl_Nos.N > 0) ::operator delete(tl_Nos.Livres[--tl_Nos.N]);
  }
};
thread_local TDevolverNos tl_DevolverNos;

}  // namespace

void* TVexaXmlNode::operator new(size_t ATamanho) {
  TNosGuardados& g = tl_Nos;
  if (ATamanho == sizeof(TVexaXmlNode) && g.N > 0) return g.Livres[--g.N];
  return ::operator new(ATamanho);
}

void TVexaXmlNode::operator delete(void* APonteiro, size_t ATamanho) noexcept {
  TNosGuardados& g = tl_Nos;
  if (APonteiro && ATamanho == sizeof(TVexaXmlNode) && !g.Devolvidos && g.N < kNosGuardados) {
    if (!g.Registrados) {
      static_cast<void>(&tl_DevolverNos);  // set up once a thread, so that it runs at the thread's end
      g.Registrados = true;
    }
    g.Livres[g.N++] = APonteiro;
    return;
  }
  ::operator delete(APonteiro);
}

TVexaXmlNode::TVexaXmlNode(TVexaXmlDocument* ADocument, _xmlNode* ANode)
    : FXmlNode(ANode), FXmlDoc(ADocument), FNamespaceList(this), FNodeList(this), FAttributeList(this) {
  if (!ADocument) {
    FXmlNode = nullptr;
    throw EVexaXmlException("XmlDocument não pode ser nulo.");
  }
  if (!ANode) throw EVexaXmlException("XmlNode não pode ser nulo.");
  FNomeComPrefixo = NomeComPrefixo(ANode);
  if (ANode->type == XML_ELEMENT_NODE) {
    for (xmlNsPtr ns = ANode->nsDef; ns; ns = ns->next)
      FNamespaceList.Insert(std::make_unique<TVexaXmlNamespace>(this, ns));
    for (xmlAttrPtr a = ANode->properties; a; a = a->next)
      if (a->type == XML_ATTRIBUTE_NODE) FAttributeList.Insert(std::make_unique<TVexaXmlAttribute>(this, a));
  }
  // The children of an entity reference belong to the entity declaration.
  if (ANode->type != XML_ENTITY_REF_NODE && ANode->type != XML_ATTRIBUTE_NODE && ANode->children) {
    size_t n = 0;
    for (xmlNodePtr c = ANode->children; c; c = c->next) ++n;
    FNodeList.FItems.reserve(n);
    for (xmlNodePtr c = ANode->children; c; c = c->next)
      FNodeList.Insert(std::make_unique<TVexaXmlNode>(ADocument, c));
  }
}

TVexaXmlNode::~TVexaXmlNode() {
  if (!FXmlNode || (FXmlDoc && FXmlDoc->FLiberandoTudo)) return;
  // libxml2 frees the whole subtree below; the wrappers below only let go of it.
  ReleaseSubtree();
  xmlUnlinkNode(FXmlNode);
  xmlFreeNode(FXmlNode);
  FXmlNode = nullptr;
}

void TVexaXmlNode::SetDocument(TVexaXmlDocument* ADocument) {
  if (FXmlDoc == ADocument) return;
  FXmlDoc = ADocument;
  for (const auto& c : FNodeList.FItems) c->SetDocument(ADocument);
}

void TVexaXmlNode::ReleaseSubtree() {
  for (const auto& c : FNodeList.FItems) {
    c->ReleaseSubtree();
    c->FXmlNode = nullptr;
  }
  for (const auto& a : FAttributeList.FItems) a->xmlAttInternal = nullptr;
  for (const auto& n : FNamespaceList.FItems) n->xmlNsInternal = nullptr;
}

std::string TVexaXmlNode::Name() const { return std::string(NameView(FXmlNode)); }

std::string TVexaXmlNode::LocalName() const { return std::string(LocalPart(NameView(FXmlNode))); }

std::string TVexaXmlNode::Content() const {
  if (!FXmlNode) return {};
  if (TemPodado()) {
    TVexaXmlDocument d;
    d.LoadFromXml(XmlComoDocumento(), true);
    return d.Root()->Content();
  }
  // A text node, and an element with no child or one text (or CDATA) child, are read
  // straight from the node: what libxml2 would gather into a buffer of its own first.
  auto EhTexto = [](const xmlNode* n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; };
  const xmlNode* texto = FXmlNode;
  if (FXmlNode->type == XML_ELEMENT_NODE) {
    texto = FXmlNode->children;
    if (!texto) return {};
    if (texto->next) texto = nullptr;
  }
  if (texto && EhTexto(texto))
    return texto->content ? std::string(reinterpret_cast<const char*>(texto->content)) : std::string();
  return TakeX(xmlNodeGetContent(FXmlNode));
}

int TVexaXmlNode::AsInteger() const { return StrToInt(Content()); }

double TVexaXmlNode::AsDouble() const { return StringToFloat(Content()); }

TDateTime TVexaXmlNode::AsDateTime(std::string_view Format) const { return StringToDateTime(Content(), Format); }

std::string TVexaXmlNode::OuterXml() const {
  if (!FXmlNode) return {};
  if (TemPodado()) throw EVexaXmlException("Elemento fechado na leitura: use o seu texto (XmlComoDocumento).");
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) throw EVexaXmlException("XmlNode não pode ser nulo.");
  xmlNodeDump(buf, FXmlDoc->XmlDoc(), FXmlNode, 0, 0);
  std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return r;
}

std::string TVexaXmlNode::InnerXml() const {
  std::string r;
  for (TVexaXmlNode* c : FNodeList) r += c->OuterXml();
  return r;
}

namespace {

// ' xmlns[:prefix]="uri"', the URI escaped as an attribute value.
std::string DeclaracaoNamespace(const xmlNs* ns) {
  std::string r = " xmlns";
  if (ns->prefix) r.append(":").append(reinterpret_cast<const char*>(ns->prefix));
  r += "=\"";
  for (const char* p = reinterpret_cast<const char*>(ns->href); *p; ++p) {
    switch (*p) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '"': r += "&quot;"; break;
      default: r += *p;
    }
  }
  return r + "\"";
}

bool DeclaraPrefixo(const xmlNode* node, const xmlChar* prefix) {
  for (const xmlNs* d = node->nsDef; d; d = d->next)
    if (xmlStrEqual(d->prefix, prefix)) return true;
  return false;
}

// The namespaces in scope at node that it does not declare itself (the nearest
// declaration of each prefix; an undeclared default namespace is left out).
std::vector<const xmlNs*> NamespacesHerdados(xmlNodePtr node) {
  std::vector<const xmlNs*> r;
  xmlNsPtr* lista = xmlGetNsList(node->doc, node);
  if (!lista) return r;
  for (xmlNsPtr* p = lista; *p; ++p) {
    const xmlNs* ns = *p;
    if (!ns->href || !*ns->href || DeclaraPrefixo(node, ns->prefix)) continue;
    if (ns->prefix && xmlStrEqual(ns->prefix, BAD_CAST "xml")) continue;
    r.push_back(ns);
  }
  xmlFree(lista);
  return r;
}

}  // namespace

const TFaixaElemento* TVexaXmlNode::Faixa() const {
  const TVexaXmlDocument::TFonte* fonte = FXmlDoc ? FXmlDoc->FFonte.get() : nullptr;
  if (!FXmlNode || FXmlNode->type != XML_ELEMENT_NODE || !fonte || FXmlNode->doc != FXmlDoc->XmlDoc()) return nullptr;
  const auto n = reinterpret_cast<uintptr_t>(FXmlNode->_private);
  if (n == 0 || n > fonte->Faixas.size()) return nullptr;
  const TFaixaElemento& f = fonte->Faixas[n - 1];
  if (!(f.Inicio < f.FimAbertura && f.FimAbertura < f.Fim && f.Fim <= fonte->Texto->size())) return nullptr;
  return &f;
}

bool TVexaXmlNode::Podado() const {
  const TFaixaElemento* f = Faixa();
  return f && f->Podado;
}

bool TVexaXmlNode::TemPodado() const {
  const TFaixaElemento* f = Faixa();
  if (!f || !FXmlDoc->FFonte->TemPodados) return false;
  const std::vector<size_t>& inicios = FXmlDoc->FFonte->InicioPodados;
  auto it = std::lower_bound(inicios.begin(), inicios.end(), f->Inicio);
  return it != inicios.end() && *it < f->Fim;
}

TTrechoRecebido TVexaXmlNode::TrechoNaFonte(const std::vector<const xmlNs*>& AHerdados) const {
  const TFaixaElemento* f = Faixa();
  if (!f) return {};
  // The root of a document read from a part of a larger text: that part, with the
  // declarations its start tag took there (the root declares them itself in the tree).
  if (const TTrechoRecebido& origem = FXmlDoc->FFonte->Origem;
      !origem.empty() && f->Inicio == origem.Inicio() && f->Fim == origem.Fim())
    return origem;
  std::string declaracoes;
  for (const xmlNs* ns : AHerdados) declaracoes += DeclaracaoNamespace(ns);
  return TTrechoRecebido(FXmlDoc->FFonte->Texto, f->Inicio, f->FimAbertura, f->Fim, std::move(declaracoes));
}

bool TVexaXmlNode::EhXmlComoDocumento(std::string_view ATexto) const {
  if (!Faixa()) return XmlComoDocumento() == ATexto;
  return TrechoNaFonte(NamespacesHerdados(FXmlNode)).Igual(ATexto);
}

TTrechoRecebido TVexaXmlNode::TrechoRecebido() const {
  const TFaixaElemento* f = Faixa();
  if (!f) return {};
  // A text only lent to the document (it holds no share of it) is no text to hold.
  if (FXmlDoc->FFonte->Texto.use_count() == 0) return {};
  return TrechoNaFonte(NamespacesHerdados(FXmlNode));
}

std::string TVexaXmlNode::XmlComoDocumento() const {
  if (!FXmlNode || FXmlNode->type != XML_ELEMENT_NODE) return OuterXml();
  const std::vector<const xmlNs*> herdados = NamespacesHerdados(FXmlNode);

  // As received: the element's own bytes, the declarations put at the end of its start tag.
  if (Faixa()) return TrechoNaFonte(herdados).Texto();

  // Built or changed in memory: a copy in a document of its own, where libxml2 declares
  // the namespaces the copy uses on its top; the others in scope are added there.
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  if (!doc) throw EVexaXmlException("Não foi possível carregar a biblioteca LibXml2.");
  struct Guard {
    xmlDocPtr d;
    ~Guard() { xmlFreeDoc(d); }
  } guard{doc};
  xmlNodePtr copia = xmlDocCopyNode(FXmlNode, doc, 1);
  if (!copia) throw EVexaXmlException("XmlNode não pode ser nulo.");
  xmlDocSetRootElement(doc, copia);
  for (const xmlNs* ns : herdados)
    if (!DeclaraPrefixo(copia, ns->prefix)) xmlNewNs(copia, ns->href, ns->prefix);
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) throw EVexaXmlException("XmlNode não pode ser nulo.");
  xmlNodeDump(buf, doc, copia, 0, 0);
  std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return r;
}

TVexaXmlNodeType TVexaXmlNode::NodeType() const {
  if (!FXmlNode) return ntUnknown;
  int t = static_cast<int>(FXmlNode->type);
  return t >= 1 && t <= 21 ? static_cast<TVexaXmlNodeType>(t) : ntUnknown;
}

void TVexaXmlNode::SetName(std::string_view AName) {
  if (AName.empty()) throw EVexaXmlException("O nome do nó não pode ser vazio.");
  FXmlDoc->DescartarFonte();
  std::string n(AName);
  xmlNodeSetName(FXmlNode, X(n));
  FNomeComPrefixo = NomeComPrefixo(FXmlNode);
}

void TVexaXmlNode::SetContent(std::string_view AContent) {
  if (AContent.size() > static_cast<size_t>(INT_MAX)) throw EVexaXmlException("Conteúdo muito grande.");
  FXmlDoc->DescartarFonte();
  xmlNodeAddContentLen(FXmlNode, reinterpret_cast<const xmlChar*>(AContent.data()), static_cast<int>(AContent.size()));
}

void TVexaXmlNode::SetContentCDATA(std::string_view AContent) { AppendChild(FXmlDoc->CreateCDATA(AContent)); }

TVexaXmlNode* TVexaXmlNode::AddChild(std::string_view AName, std::string_view ANamespace, std::string_view APrefix) {
  return AppendChild(FXmlDoc->CreateElement(AName, ANamespace, APrefix));
}

TVexaXmlNode* TVexaXmlNode::AppendChild(std::unique_ptr<TVexaXmlNode> ANode) {
  if (!ANode || !ANode->FXmlNode || !FXmlNode) return nullptr;
  FXmlDoc->DescartarFonte();
  ANode = AdoptInto(std::move(ANode), FXmlDoc);
  xmlNodePtr added = ANode->FXmlNode;
  xmlNodePtr holder = xmlAddChild(FXmlNode, added);
  if (!holder) return nullptr;  // refused: the node stays with ANode, which frees it
  if (holder != added) {
    // A text node merged into the adjacent text node; libxml2 freed the one appended.
    ANode->FXmlNode = nullptr;
    for (TVexaXmlNode* c : FNodeList)
      if (c->FXmlNode == holder) return c;
    return nullptr;
  }
  return FNodeList.Insert(std::move(ANode));
}

std::unique_ptr<TVexaXmlNode> TVexaXmlNode::AdoptInto(std::unique_ptr<TVexaXmlNode> ANode,
                                                      TVexaXmlDocument* ADocument) {
  xmlDocPtr target = ADocument->XmlDoc();
  if (ANode->FXmlNode->doc == target) {
    ANode->SetDocument(ADocument);
    return ANode;
  }
  // Names and short texts of a parsed document live in that document's dictionary,
  // which the other document neither shares nor outlives: copy the subtree instead.
  xmlNodePtr copy = xmlDocCopyNode(ANode->FXmlNode, target, 1);
  if (!copy) throw EVexaXmlException("XmlNode não pode ser nulo.");
  try {
    auto w = std::make_unique<TVexaXmlNode>(ADocument, copy);
    w->FloatIsIntString = ANode->FloatIsIntString;
    w->MarcaEscritor = ANode->MarcaEscritor;
    return w;
  } catch (...) {
    xmlFreeNode(copy);
    throw;
  }
}

void TVexaXmlNode::ImportXml(std::string_view AXmlString) {
  if (AXmlString.empty()) return;
  std::string text;
  text.reserve(AXmlString.size() + 7);
  text.append("<a>").append(AXmlString).append("</a>");
  xmlDocPtr tmp = SafeParse(std::string_view(text), nullptr);
  struct Guard {
    xmlDocPtr d;
    ~Guard() { xmlFreeDoc(d); }
  } guard{tmp};
  xmlNodePtr root = xmlDocGetRootElement(tmp);
  for (xmlNodePtr c = root ? root->children : nullptr; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    xmlNodePtr copy = xmlDocCopyNode(c, FXmlDoc->XmlDoc(), 1);
    if (!copy) throw EVexaXmlException("XmlNode não pode ser nulo.");
    std::unique_ptr<TVexaXmlNode> w;
    try {
      w = std::make_unique<TVexaXmlNode>(FXmlDoc, copy);
    } catch (...) {
      xmlFreeNode(copy);
      throw;
    }
    AppendChild(std::move(w));
  }
}

TVexaXmlAttribute* TVexaXmlNode::SetAttribute(std::string_view AName, std::string_view AContent) {
  std::string n(AName), v(AContent);
  FXmlDoc->DescartarFonte();
  xmlAttrPtr a = FXmlNode ? xmlSetProp(FXmlNode, X(n), X(v)) : nullptr;
  if (!a) throw EVexaXmlException("Erro ao adicionar atributo");
  for (TVexaXmlAttribute* w : FAttributeList)
    if (w->xmlAttInternal == a) return w;
  return FAttributeList.Insert(std::make_unique<TVexaXmlAttribute>(this, a));
}

TVexaXmlNamespace* TVexaXmlNode::SetNamespace(std::string_view AHref, std::string_view APrefix) {
  if (Trim(AHref).empty()) throw EVexaXmlException("Erro Namespace não pode ser vazio ou nulo");
  std::string href(AHref), prefix(APrefix);
  FXmlDoc->DescartarFonte();
  bool isDefault = Trim(APrefix).empty();
  xmlNsPtr ns = FXmlNode ? xmlNewNs(FXmlNode, X(href), isDefault ? nullptr : X(prefix)) : nullptr;
  if (!ns) throw EVexaXmlException("Erro ao adicionar namespace");
  return FNamespaceList.Insert(std::make_unique<TVexaXmlNamespace>(this, ns));
}

namespace {
template <class List, class Item>
bool NextItem(const List& list, int& index, Item*& out) {
  if (index < list.Count() - 1) {
    ++index;
    out = list.Item(index);
    return true;
  }
  index = -1;
  return false;
}
}  // namespace

bool TVexaXmlNode::GetNextChild(TVexaXmlNode*& Node) { return NextItem(FNodeList, FChildIndex, Node); }
bool TVexaXmlNode::GetNextAttribute(TVexaXmlAttribute*& Attribute) {
  return NextItem(FAttributeList, FAttributeIndex, Attribute);
}
bool TVexaXmlNode::GetNextNamespace(TVexaXmlNamespace*& Namespace) {
  return NextItem(FNamespaceList, FNamespaceIndex, Namespace);
}

// ---------------------------------------------------------------------------
// TVexaXmlAttribute

TVexaXmlAttribute::TVexaXmlAttribute(TVexaXmlNode* AParent, _xmlAttr* AAttribute)
    : FParentNode(AParent), xmlAttInternal(AAttribute) {}

TVexaXmlAttribute::~TVexaXmlAttribute() {
  if (!xmlAttInternal || (FParentNode && FParentNode->Document() && FParentNode->Document()->FLiberandoTudo)) return;
  xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(xmlAttInternal));
  xmlFreeProp(xmlAttInternal);
}

std::string TVexaXmlAttribute::Name() const { return xmlAttInternal ? FromX(xmlAttInternal->name) : std::string(); }

std::string TVexaXmlAttribute::Content() const {
  return xmlAttInternal ? TakeX(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(xmlAttInternal))) : std::string();
}

void TVexaXmlAttribute::SetName(std::string_view AName) {
  if (AName.empty()) throw EVexaXmlException("O nome do atributo não pode ser vazio.");
  if (!xmlAttInternal) return;
  FParentNode->Document()->DescartarFonte();
  std::string n(AName);
  xmlNodePtr elem = FParentNode->XmlNode();
  xmlAttrPtr other = xmlHasProp(elem, X(n));
  if (other == xmlAttInternal) return;
  if (other) throw EVexaXmlException("Erro ao adicionar atributo");
  std::string value = Content();
  xmlAttrPtr fresh = xmlSetProp(elem, X(n), X(value));
  if (!fresh) throw EVexaXmlException("Erro ao adicionar atributo");
  xmlRemoveProp(xmlAttInternal);
  xmlAttInternal = fresh;
}

void TVexaXmlAttribute::SetContent(std::string_view AContent) {
  if (!xmlAttInternal) return;
  FParentNode->Document()->DescartarFonte();
  std::string v(AContent);
  std::string n = Name();
  xmlSetNsProp(FParentNode->XmlNode(), xmlAttInternal->ns, X(n), X(v));
}

// ---------------------------------------------------------------------------
// TVexaXmlNamespace

TVexaXmlNamespace::TVexaXmlNamespace(TVexaXmlNode* AParent, _xmlNs* ANamespace)
    : FParentNode(AParent), xmlNsInternal(ANamespace) {}

TVexaXmlNamespace::~TVexaXmlNamespace() {
  if (!xmlNsInternal || (FParentNode && FParentNode->Document() && FParentNode->Document()->FLiberandoTudo)) return;
  xmlNodePtr elem = FParentNode->XmlNode();
  if (elem) {
    for (xmlNsPtr* p = &elem->nsDef; *p; p = &(*p)->next) {
      if (*p == xmlNsInternal) {
        *p = xmlNsInternal->next;
        break;
      }
    }
    ReplaceNsRefs(elem, xmlNsInternal, nullptr);
  }
  xmlNsInternal->next = nullptr;
  xmlFreeNs(xmlNsInternal);
}

std::string TVexaXmlNamespace::Prefixo() const { return xmlNsInternal ? FromX(xmlNsInternal->prefix) : std::string(); }

std::string TVexaXmlNamespace::Content() const { return xmlNsInternal ? FromX(xmlNsInternal->href) : std::string(); }

void TVexaXmlNamespace::SetPrefixo(std::string_view APrefixo) { Replace(Content(), APrefixo); }

void TVexaXmlNamespace::SetContent(std::string_view AContent) { Replace(AContent, Prefixo()); }

void TVexaXmlNamespace::Replace(std::string_view AHref, std::string_view APrefix) {
  if (!xmlNsInternal) return;
  FParentNode->Document()->DescartarFonte();
  xmlNodePtr elem = FParentNode->XmlNode();
  std::string href(AHref), prefix(APrefix);
  for (xmlNsPtr n = elem->nsDef; n; n = n->next) {
    if (n == xmlNsInternal) continue;
    if (FromX(n->prefix) == prefix) throw EVexaXmlException("Erro ao adicionar namespace");
  }
  xmlNsPtr fresh = xmlNewNs(nullptr, X(href), prefix.empty() ? nullptr : X(prefix));
  if (!fresh) throw EVexaXmlException("Erro ao adicionar namespace");
  for (xmlNsPtr* p = &elem->nsDef; *p; p = &(*p)->next) {
    if (*p == xmlNsInternal) {
      fresh->next = xmlNsInternal->next;
      *p = fresh;
      break;
    }
  }
  ReplaceNsRefs(elem, xmlNsInternal, fresh);
  xmlNsInternal->next = nullptr;
  xmlFreeNs(xmlNsInternal);
  xmlNsInternal = fresh;
}

// ---------------------------------------------------------------------------
// TVexaXmlDocument

TVexaXmlDocument::TVexaXmlDocument(std::string_view AName, std::string_view ANamespace, std::string_view APrefix) {
  EnsureLibXml();
  xmlDocInternal = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!xmlDocInternal) throw EVexaXmlException("Não foi possível carregar a biblioteca LibXml2.");
  if (!AName.empty()) {
    try {
      SetRootElement(CreateElement(AName));
      if (!ANamespace.empty()) Root()->SetNamespace(ANamespace, APrefix);
    } catch (...) {
      xmlRootElement.reset();
      xmlFreeDoc(xmlDocInternal);
      throw;
    }
  }
}

TVexaXmlDocument::~TVexaXmlDocument() { LiberarTudo(); }

void TVexaXmlDocument::LiberarTudo() {
  FLiberandoTudo = true;
  xmlRootElement.reset();
  if (xmlDocInternal) xmlFreeDoc(xmlDocInternal);
  xmlDocInternal = nullptr;
  FLiberandoTudo = false;
}

std::string TVexaXmlDocument::Name() const { return xmlDocInternal ? std::string(xmlDocInternal->name ? xmlDocInternal->name : "") : std::string(); }

std::unique_ptr<TVexaXmlNode> TVexaXmlDocument::CreateElement(std::string_view AName, std::string_view ANamespace,
                                                              std::string_view APrefix) {
  std::string n(AName);
  xmlNodePtr node = xmlNewDocNode(xmlDocInternal, nullptr, X(n), nullptr);
  auto w = std::make_unique<TVexaXmlNode>(this, node);
  if (!ANamespace.empty()) w->SetNamespace(ANamespace, APrefix);
  return w;
}

std::unique_ptr<TVexaXmlNode> TVexaXmlDocument::CreateCDATA(std::string_view AContent) {
  if (AContent.size() > static_cast<size_t>(INT_MAX)) throw EVexaXmlException("Conteúdo muito grande.");
  xmlNodePtr node = xmlNewCDataBlock(xmlDocInternal, reinterpret_cast<const xmlChar*>(AContent.data()),
                                     static_cast<int>(AContent.size()));
  return std::make_unique<TVexaXmlNode>(this, node);
}

TVexaXmlNode* TVexaXmlDocument::SetRootElement(std::unique_ptr<TVexaXmlNode> ARootNode) {
  if (!ARootNode || !ARootNode->FXmlNode) throw EVexaXmlException("XmlNode não pode ser nulo.");
  ARootNode = TVexaXmlNode::AdoptInto(std::move(ARootNode), this);
  FFonte.reset();
  xmlRootElement.reset();
  xmlDocSetRootElement(xmlDocInternal, ARootNode->FXmlNode);
  xmlRootElement = std::move(ARootNode);
  return xmlRootElement.get();
}

void TVexaXmlDocument::Clear() {
  FFonte.reset();
  xmlRootElement.reset();
}

void TVexaXmlDocument::DescartarFonte() {
  if (FFonte && FFonte->TemPodados)
    throw EVexaXmlException("Documento lido com elementos fechados não pode ser alterado.");
  FFonte.reset();
}

std::string TVexaXmlDocument::GetXml() const {
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) throw EVexaXmlException("Erro ao gerar o XML");
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", static_cast<int>(SaveOptions.Word()));
  if (!ctx) {
    xmlBufferFree(buf);
    throw EVexaXmlException(ErrorText(xmlGetLastError(), "Erro ao gerar o XML"));
  }
  long rc = xmlSaveDoc(ctx, xmlDocInternal);
  xmlSaveClose(ctx);
  if (rc == -1) {
    xmlBufferFree(buf);
    throw EVexaXmlException(ErrorText(xmlGetLastError(), "Erro ao gerar o XML"));
  }
  std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return r;
}

void TVexaXmlDocument::TakeDocument(_xmlDoc* ADoc) {
  FFonte.reset();
  LiberarTudo();
  xmlDocInternal = ADoc;
  xmlNodePtr root = xmlDocGetRootElement(ADoc);
  if (!root) throw EVexaXmlException(ErrorText(xmlGetLastError(), "Documento XML sem elemento raiz"));
  xmlRootElement = std::make_unique<TVexaXmlNode>(this, root);
}

void TVexaXmlDocument::CarregarComFonte(std::string_view ATexto, const char* AUrl, bool ATextoUTF8,
                                        const TVexaXmlPoda* APoda) {
  CarregarComFonte(std::make_shared<const std::string>(ATexto), AUrl, ATextoUTF8, APoda);
}

void TVexaXmlDocument::CarregarComFonte(std::shared_ptr<const std::string> ATexto, const char* AUrl,
                                        bool ATextoUTF8, const TVexaXmlPoda* APoda) {
  if (!ATexto) ATexto = std::make_shared<const std::string>();
  const size_t fim = ATexto->size();
  CarregarComFonte(std::move(ATexto), 0, fim, AUrl, ATextoUTF8, APoda);
}

void TVexaXmlDocument::CarregarComFonte(std::shared_ptr<const std::string> ATexto, size_t AInicio, size_t AFim,
                                        const char* AUrl, bool ATextoUTF8, const TVexaXmlPoda* APoda,
                                        const TTrechoRecebido* AOrigem, bool ALugarNoTexto) {
  if (!ATexto || AInicio > AFim || AFim > ATexto->size())
    throw EVexaXmlException("Parte do texto fora do texto.");
  auto fonte = std::make_unique<TFonte>();
  fonte->Texto = std::move(ATexto);
  fonte->Tamanho = fonte->Texto->size();
  TRegistroFaixas registro;
  if (APoda && (APoda->Profundidade > 0 || !APoda->Nomes.empty())) registro.Poda = APoda;
  const std::string_view parte = std::string_view(*fonte->Texto).substr(AInicio, AFim - AInicio);
  // A part of a larger text is read with the declarations it takes on its start tag, read
  // there as the parse comes to them: the part is not copied to put them in.
  const TTextoLido lido = AOrigem ? TTextoLido(parte, AOrigem->FimAbertura() - AInicio, AOrigem->Declaracoes())
                                  : TTextoLido(parte);
  const std::string_view antes =
      ALugarNoTexto ? std::string_view(*fonte->Texto).substr(0, AInicio) : std::string_view();
  TakeDocument(SafeParse(lido, AUrl, &registro, ATextoUTF8 ? XML_PARSE_IGNORE_ENC : 0, antes));
  const bool comFaixas = registro.Valido && !(xmlDocInternal && xmlDocInternal->intSubset);
  if (registro.Podou && !comFaixas) {
    // A closed element is only whole with its place in the text: without the places
    // (a text the parser converted, a document type), the tree is built whole.
    CarregarComFonte(fonte->Texto, AInicio, AFim, AUrl, ATextoUTF8, nullptr, AOrigem, ALugarNoTexto);
    return;
  }
  if (!comFaixas) return;
  fonte->Faixas = std::move(registro.Faixas);
  if (AInicio > 0)  // places in the whole text
    for (TFaixaElemento& f : fonte->Faixas) {
      f.Inicio += AInicio;
      f.FimAbertura += AInicio;
      f.Fim += AInicio;
    }
  fonte->TemPodados = registro.Podou;
  if (registro.Podou)
    for (const TFaixaElemento& f : fonte->Faixas)
      if (f.Podado) fonte->InicioPodados.push_back(f.Inicio);
  if (AOrigem) fonte->Origem = *AOrigem;
  FFonte = std::move(fonte);
}

void TVexaXmlDocument::TrocarTexto(std::shared_ptr<const std::string> ATexto) {
  if (!FFonte) return;
  if (!ATexto || ATexto->size() != FFonte->Tamanho)
    throw EVexaXmlException("Texto do documento trocado por outro de tamanho diferente.");
  FFonte->Texto = std::move(ATexto);
}

void TVexaXmlDocument::LoadFromXml(std::string_view AXmlDocument, bool ATextoUTF8) {
  CarregarComFonte(AXmlDocument, nullptr, ATextoUTF8, nullptr);
}

void TVexaXmlDocument::LoadFromXml(std::string_view AXmlDocument, const TVexaXmlPoda& APoda, bool ATextoUTF8) {
  CarregarComFonte(AXmlDocument, nullptr, ATextoUTF8, &APoda);
}

void TVexaXmlDocument::LoadFromXml(std::shared_ptr<const std::string> AXmlDocument, const TVexaXmlPoda& APoda) {
  CarregarComFonte(std::move(AXmlDocument), nullptr, false, &APoda);
}

void TVexaXmlDocument::LoadFromXml(std::shared_ptr<const std::string> ATexto, size_t AInicio, size_t AFim,
                                   const TVexaXmlPoda& APoda, bool ATextoUTF8, bool ALugarNoTexto) {
  CarregarComFonte(std::move(ATexto), AInicio, AFim, nullptr, ATextoUTF8, &APoda, nullptr, ALugarNoTexto);
}

bool TVexaXmlDocument::CarregarSecaoCData(const TVexaXmlNode& ANo, const TVexaXmlPoda& APoda) {
  const TFaixaElemento* f = ANo.Faixa();
  // A text only lent to ANo's document (it holds no share of it) is no text to hold.
  if (!f || ANo.FXmlDoc->FFonte->Texto.use_count() == 0) return false;
  std::shared_ptr<const std::string> texto = ANo.FXmlDoc->FFonte->Texto;
  const std::string_view t(*texto);
  auto Branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // The content runs from the end of the start tag to the '<' of the end tag.
  const size_t fimConteudo = t.rfind('<', f->Fim - 1);
  size_t p = f->FimAbertura + 1;
  if (fimConteudo == std::string_view::npos || fimConteudo < p) return false;
  while (p < fimConteudo && Branco(t[p])) ++p;
  constexpr std::string_view kAbre = "<![CDATA[", kFecha = "]]>";
  if (t.compare(p, kAbre.size(), kAbre) != 0) return false;
  size_t inicio = p + kAbre.size();
  const size_t fecha = t.find(kFecha, inicio);
  if (fecha == std::string_view::npos || fecha >= fimConteudo) return false;
  for (size_t q = fecha + kFecha.size(); q < fimConteudo; ++q)
    if (!Branco(t[q])) return false;
  size_t fim = fecha;
  // Blanks as Trim takes them: every byte up to the space.
  while (inicio < fim && static_cast<unsigned char>(t[inicio]) <= 32) ++inicio;
  while (fim > inicio && static_cast<unsigned char>(t[fim - 1]) <= 32) --fim;
  if (inicio == fim || t[inicio] != '<') return false;
  CarregarComFonte(std::move(texto), inicio, fim, nullptr, true, &APoda);
  // The parser hands a CDATA section over byte for byte but for its line ends ("\r\n"
  // and a lone '\r' become '\n'): the section stands for its document only where the
  // root element holds none (a line end after its declaration changes nothing kept).
  const TFaixaElemento* raiz = Root() ? Root()->Faixa() : nullptr;
  if (!raiz || t.substr(raiz->Inicio, raiz->Fim - raiz->Inicio).find('\r') != std::string_view::npos) {
    Clear();
    return false;
  }
  return true;
}

void TVexaXmlDocument::LoadFromXml(const TTrechoRecebido& ATrecho) {
  if (ATrecho.empty()) {
    CarregarComFonte(std::string_view(), nullptr, false, nullptr);  // raises as for an empty text
    return;
  }
  CarregarComFonte(ATrecho.Fonte(), ATrecho.Inicio(), ATrecho.Fim(), nullptr, false, nullptr, &ATrecho);
}

void TVexaXmlDocument::LoadFromFile(const std::string& AFilename) {
  std::ifstream in(AFilename, std::ios::binary);
  if (!in) throw EVexaXmlException("Falha ao carregar o arquivo \"" + AFilename + "\"");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CarregarComFonte(bytes, AFilename.c_str(), false, nullptr);
}

void TVexaXmlDocument::LoadFromStream(std::istream& AStream) {
  std::string bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
  LoadFromXml(bytes);
}

void TVexaXmlDocument::SaveToFile(const std::string& AFilename) const {
  // The same bytes as GetXml; written here so that a failure is reported only by the
  // exception (libxml2's file writer prints I/O errors on the process's error output).
  std::string x = GetXml();
  std::ofstream out(AFilename, std::ios::binary | std::ios::trunc);
  if (out) out.write(x.data(), static_cast<std::streamsize>(x.size()));
  out.close();
  if (!out) throw EVexaXmlException("Erro ao salvar o arquivo XML \"" + AFilename + "\"");
}

void TVexaXmlDocument::SaveToStream(std::ostream& AStream) const {
  std::string x = GetXml();
  AStream.write(x.data(), static_cast<std::streamsize>(x.size()));
}

}  // namespace vexa
