// XML object model over libxml2: a document owning its libxml2 tree and a tree of
// wrapper objects, one per libxml2 node, built eagerly.
//
// Text crossing the boundary is UTF-8 both ways: names, content, attribute values and
// the XML text to parse go to libxml2 as they are; serialisations come back as the
// bytes libxml2 writes with the encoding "UTF-8".
//
// Parsing is always safe: no network access, no entity substitution, no external DTD
// or external entity loading. Nothing here changes libxml2's process-wide settings;
// serialisation options travel with each call.
//
// Ownership: the document owns its root wrapper; every node wrapper owns its children,
// attribute and namespace wrappers, and each wrapper owns the libxml2 object it wraps
// (destroying a wrapper unlinks and frees it). A node made by CreateElement or
// CreateCDATA belongs to the caller until it is handed to AppendChild or
// SetRootElement. Wrappers must not outlive their document, nor be used after Clear,
// SetRootElement or LoadFromXml replaced the tree they belong to.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaBase.hpp"
#include "VexaTextoRecebido.hpp"

// libxml2 types, declared here so that this header does not pull in libxml2's headers.
struct _xmlDoc;
struct _xmlNode;
struct _xmlAttr;
struct _xmlNs;

namespace vexa {

// libxml2 parser options every parse in the library uses: no network, and none of the
// options that substitute entities or load external DTDs; errors stay in the parser
// context (nothing is printed).
int XmlSafeParseOptions();

// Whether the text is a well-formed XML document (parsed with the safe options).
// ATextoUTF8: the text is UTF-8 whatever its declaration says (a document taken out of
// another one's text, which the parser already decoded), as LoadFromXml reads it.
bool XmlBemFormado(std::string_view ATexto, bool ATextoUTF8 = false);

// The exception of the XML document layer (beside EVexaException, not below it).
class EVexaXmlException : public Exception {
public:
  using Exception::Exception;
};

// A document that declares entities of its own, which is never read (their references
// would be expanded wherever the text of an element is read): a document refused, not a
// text that is no XML.
class EVexaXmlEntidades : public EVexaXmlException {
public:
  using EVexaXmlException::EVexaXmlException;
};

// Serialisation flags; each has the value of the libxml2 save option it stands for.
enum TSaveOption : unsigned {
  xmlNone = 0,
  xmlFormat = 1,
  xmlNoDecl = 2,
  xmlNoEmpty = 4,
  xmlNoXHtml = 8,
  xmlXHtml = 16,
  xmlAsXml = 32,
  xmlAsHtml = 64,
  xmlWsNonSig = 128
};

// A set of save options; Word() is the option word handed to libxml2.
class TSaveOptions {
public:
  TSaveOptions() = default;
  TSaveOptions(std::initializer_list<TSaveOption> opts) {
    for (TSaveOption o : opts) bits_ |= o;
  }
  bool Contains(TSaveOption o) const { return o != xmlNone && (bits_ & o) == o; }
  void Include(TSaveOption o) { bits_ |= o; }
  void Exclude(TSaveOption o) { bits_ &= ~static_cast<unsigned>(o); }
  unsigned Word() const { return bits_; }
  bool operator==(const TSaveOptions&) const = default;

private:
  unsigned bits_ = 0;
};

// Elements a parse keeps closed: such an element is in the tree with its name,
// attributes and namespace declarations, and its place in the text, but without its
// content (no children are built). A large answer is so read in parts: the closed
// elements are read one at a time from their own text (XmlComoDocumento), and the whole
// tree is never held at once. A document with closed elements cannot be changed.
struct TVexaXmlPoda {
  // Elements at this depth (the root is 1) and deeper are closed; 0: no limit.
  int Profundidade = 0;
  // Elements with one of these local names are closed, wherever they stand.
  std::vector<std::string> Nomes;
};

// Node kinds; ordinals 1 to 21 equal libxml2's node-type numbers.
enum TVexaXmlNodeType : uint8_t {
  ntUnknown,
  ntElement,
  ntAttribute,
  ntText,
  ntCData,
  ntEntityRef,
  ntEntity,
  ntProcessingInstr,
  ntComment,
  ntDocument,
  ntDocType,
  ntDocFragment,
  ntNotation,
  ntHtmlDocument,
  ntDtd,
  ntElementDeclaration,
  ntAttributeDeclaration,
  ntEntityDeclaration,
  ntNamespaceDeclaration,
  ntXIncludeStart,
  ntXIncludeEnd,
  ntDocbDocument
};

class TVexaXmlDocument;
class TVexaXmlNode;
struct TFaixaElemento;
class TVexaXmlAttribute;
class TVexaXmlNamespace;

// Result of the multi-child searches; the nodes stay owned by the tree.
using TVexaXmlNodeArray = std::vector<TVexaXmlNode*>;

// Enumerator over one of the lists: MoveNext advances while items remain; at the end it
// returns false and starts again from the first item on the next call.
template <class List, class Item>
class TVexaXmlListEnumerator {
public:
  explicit TVexaXmlListEnumerator(const List& list) : FList(&list) {}
  bool MoveNext() {
    if (FIndex < FList->Count() - 1) {
      ++FIndex;
      return true;
    }
    FIndex = -1;
    return false;
  }
  Item* GetCurrent() const { return FList->Item(FIndex); }
  Item* Current() const { return GetCurrent(); }

private:
  int FIndex = -1;
  const List* FList;
};

// Owning list of wrappers in insertion order (base of the three lists).
template <class T>
class TVexaXmlWrapperList {
public:
  explicit TVexaXmlWrapperList(TVexaXmlNode* parent) : FParent(parent) {}
  TVexaXmlWrapperList(const TVexaXmlWrapperList&) = delete;
  TVexaXmlWrapperList& operator=(const TVexaXmlWrapperList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  // The wrapper at a 0-based position; nullptr outside the list.
  T* Item(int Index) const {
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
  }
  T* operator[](int Index) const { return Item(Index); }
  // Appends; returns the item.
  T* Insert(std::unique_ptr<T> AItem) {
    FItems.push_back(std::move(AItem));
    return FItems.back().get();
  }
  // Destroys the item (and the libxml2 object it wraps) and takes it out of the list.
  // Raises EVexaXmlException "Item não se encontra na lista." when it is not here.
  void Remove(T* AItem);
  TVexaXmlListEnumerator<TVexaXmlWrapperList, T> GetEnumerator() const {
    return TVexaXmlListEnumerator<TVexaXmlWrapperList, T>(*this);
  }
  TVexaXmlNode* Parent() const { return FParent; }

  // Range-for over the items as raw pointers.
  class const_iterator {
  public:
    using It = typename std::vector<std::unique_ptr<T>>::const_iterator;
    explicit const_iterator(It it) : it_(it) {}
    T* operator*() const { return it_->get(); }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return it_ == o.it_; }
    bool operator!=(const const_iterator& o) const { return it_ != o.it_; }

  private:
    It it_;
  };
  const_iterator begin() const { return const_iterator(FItems.begin()); }
  const_iterator end() const { return const_iterator(FItems.end()); }

protected:
  friend class TVexaXmlNode;
  TVexaXmlNode* FParent;
  std::vector<std::unique_ptr<T>> FItems;
};

class TVexaXMLNodeList : public TVexaXmlWrapperList<TVexaXmlNode> {
public:
  using TVexaXmlWrapperList::TVexaXmlWrapperList;
  // First child whose name (as libxml2 holds it) equals Name exactly; nullptr when none.
  TVexaXmlNode* Find(std::string_view Name) const;
  TVexaXmlNodeArray FindAll(std::string_view Name) const;
  // First child whose local name (the name after the first ':') equals Name exactly,
  // whatever its prefix; nullptr when none.
  TVexaXmlNode* FindAnyNs(std::string_view Name) const;
  TVexaXmlNodeArray FindAllAnyNs(std::string_view Name) const;
};

class TVexaXMLAttributeList : public TVexaXmlWrapperList<TVexaXmlAttribute> {
public:
  using TVexaXmlWrapperList::TVexaXmlWrapperList;
  using TVexaXmlWrapperList::Item;
  // The first attribute named exactly AName; nullptr when none.
  TVexaXmlAttribute* Items(std::string_view AName) const;
  TVexaXmlAttribute* operator[](std::string_view AName) const { return Items(AName); }
  TVexaXmlAttribute* operator[](int Index) const { return Item(Index); }
};

class TVexaXMLNamespaceList : public TVexaXmlWrapperList<TVexaXmlNamespace> {
public:
  using TVexaXmlWrapperList::TVexaXmlWrapperList;
  // Declares the namespace on the element, makes it the element's own namespace and
  // appends its wrapper.
  TVexaXmlNamespace* Add(std::string_view ANamespace, std::string_view APrefix);
};

class TVexaXmlNode {
public:
  // Wraps ANode and, at once, its whole subtree. Raises "XmlDocument não pode ser
  // nulo." / "XmlNode não pode ser nulo." for a missing document or node.
  TVexaXmlNode(TVexaXmlDocument* ADocument, _xmlNode* ANode);
  ~TVexaXmlNode();
  // Wrappers are made and let go by the hundred for each document read (a page of NFS-e
  // opens one document for each): the memory of a few thousand let go is kept for the
  // next ones instead of going back to the allocator each time.
  static void* operator new(size_t ATamanho);
  static void operator delete(void* APonteiro, size_t ATamanho) noexcept;
  TVexaXmlNode(const TVexaXmlNode&) = delete;
  TVexaXmlNode& operator=(const TVexaXmlNode&) = delete;

  // Read by the typed reads of the decimal types: the content is a digit text with
  // implied decimals.
  bool FloatIsIntString = false;
  // The mark a writer puts on an element it made (0: none), by which it finds the
  // element's place once the document is complete (TVexaXmlWriter::CompletarAlertas).
  uint32_t MarcaEscritor = 0;

  TVexaXmlDocument* Document() const { return FXmlDoc; }
  _xmlNode* XmlNode() const { return FXmlNode; }
  TVexaXMLNodeList& Childrens() { return FNodeList; }
  const TVexaXMLNodeList& Childrens() const { return FNodeList; }
  TVexaXMLAttributeList& Attributes() { return FAttributeList; }
  const TVexaXMLAttributeList& Attributes() const { return FAttributeList; }
  TVexaXMLNamespaceList& Namespaces() { return FNamespaceList; }
  const TVexaXMLNamespaceList& Namespaces() const { return FNamespaceList; }

  // The name libxml2 holds: the local name of an element parsed in a declared
  // namespace; the whole prefixed name of one created as 'ns2:Rps' or parsed with an
  // undeclared prefix.
  std::string Name() const;
  // The part of Name after the first ':'; the whole name when there is none.
  std::string LocalName() const;
  // The text of the node (for an element the text and CDATA of all its descendants; an
  // element that is or holds a closed one is read from its own text for it).
  std::string Content() const;
  // An element a parse kept closed (TVexaXmlPoda): it has no children here.
  bool Podado() const;
  // The element is closed or holds a closed element: its whole content is only in its
  // text (Content reads it from there; the tree below it is not complete).
  bool TemPodado() const;
  std::string AsString() const { return Content(); }
  // Content as a whole number / a number; raise EConvertError on bad text.
  int AsInteger() const;
  double AsDouble() const;
  // Content read with StringToDateTime and the given format (all three alike).
  TDateTime AsDateTime(std::string_view Format = "") const;
  TDateTime AsDate(std::string_view Format = "") const { return AsDateTime(Format); }
  TDateTime AsTime(std::string_view Format = "") const { return AsDateTime(Format); }
  // The node serialised without formatting and without XML declaration.
  std::string OuterXml() const;
  // OuterXml of every wrapped child, concatenated.
  std::string InnerXml() const;
  // The element as a document of its own, as a document taken out of another one must
  // be kept (a signature over it still verifies): every namespace in scope that the
  // element does not declare itself is declared on its start tag, and otherwise it is
  // byte for byte the text it was parsed from. An element of a tree built or changed in
  // memory, or parsed from a text in another encoding than UTF-8, is serialised as
  // OuterXml does, with the same declarations. Any other kind of node: its OuterXml.
  std::string XmlComoDocumento() const;
  // Whether ATexto is exactly what XmlComoDocumento gives, compared in place.
  bool EhXmlComoDocumento(std::string_view ATexto) const;
  // The same document as a part of the text it was received in, holding that text
  // rather than a copy of its part: for an element of a tree parsed from a text held
  // with others (LoadFromXml of a shared text, or TrocarTexto), and for the root of a
  // document loaded from such a part. Empty otherwise (the text is then only in
  // XmlComoDocumento).
  TTrechoRecebido TrechoRecebido() const;
  TVexaXmlNodeType NodeType() const;

  // Renames the node; an empty name raises "O nome do nó não pode ser vazio.".
  void SetName(std::string_view AName);
  // Appends text content, always as text: whatever it holds ("<", "&", "<![CDATA[",
  // "]]>") is escaped on output and read back unchanged.
  void SetContent(std::string_view AContent);
  // Appends a CDATA section holding AContent (for a caller that wants the text in
  // CDATA); a "]]>" inside it never ends the section early: the text is read back
  // unchanged.
  void SetContentCDATA(std::string_view AContent);
  // CreateElement of the document, then AppendChild; returns the new child.
  TVexaXmlNode* AddChild(std::string_view AName, std::string_view ANamespace = "", std::string_view APrefix = "");
  // Appends ANode as the last child and takes it over; returns it (as it now stands
  // in the tree). A null ANode is ignored and gives nullptr. A node of another document
  // is copied in, and pointers into the original are no longer valid.
  TVexaXmlNode* AppendChild(std::unique_ptr<TVexaXmlNode> ANode);
  // Deep-copies the elements of an XML fragment in as children, in order.
  void ImportXml(std::string_view AXmlString);
  // Creates the attribute or changes its value; raises "Erro ao adicionar atributo".
  TVexaXmlAttribute* SetAttribute(std::string_view AName, std::string_view AContent);
  // Declares a namespace on this element (a blank prefix: the default namespace); the
  // element's own namespace does not change. A blank URI raises "Erro Namespace não
  // pode ser vazio ou nulo"; a prefix already declared here, "Erro ao adicionar
  // namespace".
  TVexaXmlNamespace* SetNamespace(std::string_view AHref, std::string_view APrefix = "");

  // Step through the lists with the node's own enumerators.
  bool GetNextChild(TVexaXmlNode*& Node);
  bool GetNextAttribute(TVexaXmlAttribute*& Attribute);
  bool GetNextNamespace(TVexaXmlNamespace*& Namespace);

private:
  friend class TVexaXmlDocument;
  friend class TVexaXMLNamespaceList;
  friend class TVexaXMLNodeList;
  template <class T>
  friend class TVexaXmlWrapperList;

  // Where this element lies in the text it was parsed from; nullptr when the tree is not
  // that text (built or changed in memory, or parsed from another encoding).
  const TFaixaElemento* Faixa() const;
  // The element as it stands in that text (Faixa), with the declarations of AHerdados,
  // the namespaces in scope it does not declare; empty without a place in the text.
  TTrechoRecebido TrechoNaFonte(const std::vector<const _xmlNs*>& AHerdados) const;
  // Drops the libxml2 pointers of the whole wrapper subtree (the libxml2 subtree is
  // then freed in one piece by the top wrapper).
  void ReleaseSubtree();
  // The owning document of this wrapper and of the wrappers below it.
  void SetDocument(TVexaXmlDocument* ADocument);
  // ANode ready to join ADocument's tree: itself, or a copy when it belongs to another
  // libxml2 document (the original is then freed).
  static std::unique_ptr<TVexaXmlNode> AdoptInto(std::unique_ptr<TVexaXmlNode> ANode, TVexaXmlDocument* ADocument);

  _xmlNode* FXmlNode;
  TVexaXmlDocument* FXmlDoc;
  TVexaXMLNamespaceList FNamespaceList;
  TVexaXMLNodeList FNodeList;
  TVexaXMLAttributeList FAttributeList;
  int FNamespaceIndex = -1;
  int FChildIndex = -1;
  int FAttributeIndex = -1;
  // Whether the name libxml2 holds has a ':' (a prefix in it): only then may the searches
  // by local name find its local part after the ':'. Kept with the name (SetName).
  bool FNomeComPrefixo = false;
};

class TVexaXmlAttribute {
public:
  TVexaXmlAttribute(TVexaXmlNode* AParent, _xmlAttr* AAttribute);
  ~TVexaXmlAttribute();
  TVexaXmlAttribute(const TVexaXmlAttribute&) = delete;
  TVexaXmlAttribute& operator=(const TVexaXmlAttribute&) = delete;

  TVexaXmlNode* Node() const { return FParentNode; }
  // Name without a namespace prefix.
  std::string Name() const;
  std::string Content() const;
  // Keeps the value; an empty name raises "O nome do atributo não pode ser vazio.".
  void SetName(std::string_view AName);
  void SetContent(std::string_view AContent);

private:
  friend class TVexaXmlNode;
  friend class TVexaXMLAttributeList;
  TVexaXmlNode* FParentNode;
  _xmlAttr* xmlAttInternal;
};

class TVexaXmlNamespace {
public:
  TVexaXmlNamespace(TVexaXmlNode* AParent, _xmlNs* ANamespace);
  ~TVexaXmlNamespace();
  TVexaXmlNamespace(const TVexaXmlNamespace&) = delete;
  TVexaXmlNamespace& operator=(const TVexaXmlNamespace&) = delete;

  TVexaXmlNode* Node() const { return FParentNode; }
  // Empty for a default namespace.
  std::string Prefixo() const;
  // The URI.
  std::string Content() const;
  // Replace the declaration, in its place, by one with the new prefix or URI.
  void SetPrefixo(std::string_view APrefixo);
  void SetContent(std::string_view AContent);

private:
  friend class TVexaXmlNode;
  void Replace(std::string_view AHref, std::string_view APrefix);
  TVexaXmlNode* FParentNode;
  _xmlNs* xmlNsInternal;
};

class TVexaXmlDocument {
public:
  // A document of version "1.0" with the default options [xmlFormat, xmlAsXml]. With a
  // non-empty AName it gets a root element of that name, and with a non-empty
  // ANamespace that namespace declared on the root.
  explicit TVexaXmlDocument(std::string_view AName = "", std::string_view ANamespace = "",
                            std::string_view APrefix = "");
  ~TVexaXmlDocument();
  TVexaXmlDocument(const TVexaXmlDocument&) = delete;
  TVexaXmlDocument& operator=(const TVexaXmlDocument&) = delete;

  TSaveOptions SaveOptions{xmlFormat, xmlAsXml};

  // The root element wrapper, or nullptr.
  TVexaXmlNode* Root() const { return xmlRootElement.get(); }
  _xmlDoc* XmlDoc() const { return xmlDocInternal; }
  std::string Name() const;

  // A new element of this document, not attached, named as given (a prefix written in
  // AName stays part of the name); with ANamespace, SetNamespace(ANamespace, APrefix).
  std::unique_ptr<TVexaXmlNode> CreateElement(std::string_view AName, std::string_view ANamespace = "",
                                              std::string_view APrefix = "");
  // A new, unattached CDATA node.
  std::unique_ptr<TVexaXmlNode> CreateCDATA(std::string_view AContent);
  // Frees the current tree and takes ARootNode as root; returns it.
  TVexaXmlNode* SetRootElement(std::unique_ptr<TVexaXmlNode> ARootNode);
  // Frees the tree; the document stays, without root.
  void Clear();

  // The whole document serialised with SaveOptions.
  std::string GetXml() const;
  std::string Xml() const { return GetXml(); }
  // Parse and replace the tree. A parse failure raises "XML mal formado na linha L,
  // coluna C: " and what is wrong, in Portuguese, and leaves the current tree as it was.
  // The text is kept while the tree stays as parsed, so that XmlComoDocumento can give
  // elements back as they were received. ATextoUTF8: the text
  // is UTF-8 whatever its XML declaration says (a document taken out of another one's
  // text, where the parser already decoded it).
  void LoadFromXml(std::string_view AXmlDocument, bool ATextoUTF8 = false);
  // The same, keeping the elements APoda names closed (see TVexaXmlPoda).
  void LoadFromXml(std::string_view AXmlDocument, const TVexaXmlPoda& APoda, bool ATextoUTF8 = false);
  // The same on a text held with others: the document keeps its own reference instead
  // of a copy (the text must not change while the document is kept).
  void LoadFromXml(std::shared_ptr<const std::string> AXmlDocument, const TVexaXmlPoda& APoda = {});
  // The same on the part [AInicio, AFim) of a text held with others (a document carried
  // inside it): the document holds the whole text, not a copy of the part, and the places
  // of its elements are places in the whole text (XmlComoDocumento and TrechoRecebido give
  // them from there). A range outside the text raises. The line and column of a fault
  // are counted in the part, or, with ALugarNoTexto, in the whole text.
  void LoadFromXml(std::shared_ptr<const std::string> ATexto, size_t AInicio, size_t AFim,
                   const TVexaXmlPoda& APoda, bool ATextoUTF8, bool ALugarNoTexto = false);
  // The document ANo (an element of another document) carries as its one CDATA section,
  // parsed where it stands in the text ANo's document was parsed from, as the part above
  // (ATextoUTF8: the bytes are that text's UTF-8); blanks around the section and at the
  // ends of its content are left out. False, with no tree of it kept, when ANo's content is not
  // one such section standing there byte for byte (a tree built or changed in memory,
  // parsed from a text in another encoding or only lent to it, a root element holding a
  // '\r', which the parser turns into another line end) or its content does not begin
  // with '<'; a content that is no well-formed document raises as LoadFromXml does.
  bool CarregarSecaoCData(const TVexaXmlNode& ANo, const TVexaXmlPoda& APoda = {});
  // The same on a document taken out of a larger received text, read where it stands
  // there (the declarations it takes on its start tag read in their place), not from a
  // copy: the document holds the larger text, its elements' places are places in it, and
  // its root's TrechoRecebido is that part from then on.
  void LoadFromXml(const TTrechoRecebido& ATrecho);
  // The text the tree was parsed from is now held by ATexto (the same bytes, moved to
  // whoever keeps them): the document reads it there from now on instead of in the
  // string it was given. A text of another size raises EVexaXmlException and leaves the
  // document as it was; a tree without its text (built in memory) takes none.
  void TrocarTexto(std::shared_ptr<const std::string> ATexto);
  void LoadFromFile(const std::string& AFilename);
  // Reads the stream from its position to its end.
  void LoadFromStream(std::istream& AStream);
  void SaveToFile(const std::string& AFilename) const;
  void SaveToStream(std::ostream& AStream) const;

private:
  friend class TVexaXmlNode;
  friend class TVexaXmlAttribute;
  friend class TVexaXmlNamespace;
  friend class TVexaXMLNamespaceList;
  template <class T>
  friend class TVexaXmlWrapperList;

  // The text the tree was parsed from and where each element lies in it.
  struct TFonte;

  void TakeDocument(_xmlDoc* ADoc);
  // Parses ATexto keeping a copy of it and the elements' places in it.
  void CarregarComFonte(std::string_view ATexto, const char* AUrl, bool ATextoUTF8, const TVexaXmlPoda* APoda);
  void CarregarComFonte(std::shared_ptr<const std::string> ATexto, const char* AUrl, bool ATextoUTF8,
                        const TVexaXmlPoda* APoda);
  // The same on the part [AInicio, AFim) of ATexto, the places noted in the whole text.
  // With AOrigem (that part, as a document taken out of ATexto), its declarations are
  // read on the root's start tag, where the part stands, and the document is that part.
  // With ALugarNoTexto, a fault's line and column are those of the whole text.
  void CarregarComFonte(std::shared_ptr<const std::string> ATexto, size_t AInicio, size_t AFim, const char* AUrl,
                        bool ATextoUTF8, const TVexaXmlPoda* APoda, const TTrechoRecebido* AOrigem = nullptr,
                        bool ALugarNoTexto = false);
  // The tree no longer is the text it was parsed from.
  void DescartarFonte();
  // Frees the libxml2 document and the wrappers of its tree at once: the wrappers leave
  // their nodes to the document's one free instead of freeing them one by one.
  void LiberarTudo();

  std::unique_ptr<TFonte> FFonte;  // null for a tree built in memory or changed since parsed
  bool FLiberandoTudo = false;     // while LiberarTudo runs
  _xmlDoc* xmlDocInternal = nullptr;
  std::unique_ptr<TVexaXmlNode> xmlRootElement;
};

}  // namespace vexa
