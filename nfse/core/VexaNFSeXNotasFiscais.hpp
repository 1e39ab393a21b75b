// The NFS-e component's list of the invoices it works on: each entry holds one TNFSe
// with its RPS text, the NFS-e text received, the mirror document, the alerts of the
// last generation and the names of its saved files. Generation and reading go
// through the component's provider. Printing and e-mail are handled by the DANFSe
// and mail units.
#pragma once

#include <iosfwd>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaBase.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaStreams.hpp"
#include "VexaTextoRecebido.hpp"

namespace vexa {

class TNFSe;
class TVexaXmlNode;
class TVexaNFSeX;
class TVexaDFe;
class TConfiguracoesNFSe;
class TNotasFiscais;

class TNotaFiscal {
public:
  // Raises EVexaNFSeException "AOwner deve ser do tipo TVexaNFSeX" unless AOwner is
  // an NFS-e component.
  explicit TNotaFiscal(TVexaDFe* AOwner);
  ~TNotaFiscal();
  TNotaFiscal(const TNotaFiscal&) = delete;
  TNotaFiscal& operator=(const TNotaFiscal&) = delete;

  // The invoice. Its list reads the search keys (RPS number, series and provider
  // CPF/CNPJ, NFS-e number) of an entry again after the entry was handed out this way.
  TNFSe& NFSe() const {
    if (FLista && !FPendente) MarcarPendente();
    return *FNFSe;
  }
  // The alerts of the entry, one per line: for an entry LoadFromString or LoadFromIni made,
  // the reader's (codes the document states that its tables do not hold: AlertasCarga),
  // then, once generated, those of the last generation (the writer's).
  std::string Alertas;
  // The reader's alerts of the load that made the entry, one per line: they stay on the
  // entry's Alertas and open the answer of the emission (Emitir, GerarLote) that takes it.
  std::vector<std::string> AlertasCarga;
  std::string NomeArq;
  std::string NomeArqRps;
  bool Confirmada = false;
  // The NFS-e document was assembled by the provider from the invoice's RPS and the few
  // data the answer stated (its number, verification code, date): only those are the
  // municipality's, the rest is what the invoice held (the provider loads a document the
  // answer carries itself).
  bool NFSeMontadaDoRps = false;
  std::string XmlRps;
  std::string XmlEspelho;

  // XmlNfse, with a UTF-8 declaration in front when it has none (the stored text
  // stays as it is); '' when empty.
  std::string GetXmlNfse() const;
  // Reads Value into the invoice, then keeps Value itself as XmlNfse.
  void SetXmlNfse(const std::string& Value);
  // The same for ANo, an element of a parsed answer: the invoice is read from the element
  // itself and XmlNfse is its text as received (DocumentoRecebido). While ANo is held as
  // its part of a received text (TrechoRecebido: an NFS-e of an answer), that part is
  // kept and the text is not made (a reader that reads text makes it for its read only).
  void SetXmlNfse(const TVexaXmlNode& ANo);
  // XmlNfse as stored. An NFS-e read out of a received list keeps its part of the
  // received text until then (TTrechoRecebido): it becomes a text of its own here.
  const std::string& XmlNfseArmazenado() const;
  // Whether an NFS-e text is stored, without taking it out of the received text.
  bool TemXmlNfse() const { return !FXmlNfseRecebido.empty() || !FXmlNfse.empty(); }
  // Keeps AOutra's NFS-e text, as AOutra stores it (its part of a received text, or a
  // text of its own), as this entry's XmlNfse without reading it; AOutra keeps none. One
  // NFS-e an answer lists twice keeps so the listing whose document states what its
  // invoice holds.
  void TomarXmlNfse(TNotaFiscal& AOutra);

  // The provider's writer: XmlRps and Alertas of this invoice; gives XmlRps. Raises
  // "Nenhum provedor selecionado" without a provider.
  std::string GerarXML();
  // The provider's reader: fills the invoice and keeps the treated text by its kind.
  bool LerXML(const std::string& AXML);
  // The same for ANo, an element of a parsed answer, read from the element itself; its
  // text as received is kept by its kind, as its part of the received text while ANo is
  // held as one (then it is not made for the read, as SetXmlNfse).
  bool LerXML(const TVexaXmlNode& ANo);
  // Reads INI text (LerArqIni) or an INI file (LerArqIniArquivo) into the invoice
  // through the provider; neither guesses whether its argument is a file name.
  bool LerArqIni(const std::string& AIniString);
  bool LerArqIniArquivo(const std::string& AArquivo);
  std::string GerarNFSeIni();

  // Saves the NFS-e (txmlNFSe) or the RPS (any other kind) through the component.
  bool GravarXML(const std::string& NomeArquivo = "", const std::string& PathArquivo = "",
                 TtpXML aTipo = txmlNFSe);
  // Writes XmlNfse (the RPS when there is no NFS-e yet) into the stream.
  bool GravarStream(std::ostream& AStream);

  // This entry's DANFSe through the linked printout, which first receives the
  // configured provider and, except for the stream form, whether this is production.
  // EVexaNFSeException "Componente DANFSE não associado." without a printout.
  void Imprimir();
  void ImprimirPDF();
  // The stream is emptied first.
  void ImprimirPDF(TMemoryStream& AStream);

  // The file identifier + "-rps.xml"; "ID Inválido. Impossível Salvar XML" without one.
  std::string CalcularNomeArquivo();
  // The RPS folder of the file settings, with a trailing '/'.
  std::string CalcularPathArquivo();
  std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = "", std::string PathArquivo = "");

private:
  friend class TNotasFiscais;
  TVexaNFSeX& Componente() const { return *FOwner; }
  void MarcarPendente() const;
  bool Ler(const std::string& AXML, const TVexaXmlNode* ANo);
  // Reads ANo, held as ATrecho of a received text, handing the reader the element alone,
  // and keeps the text by its kind: as ATrecho for an NFS-e the reader did not change.
  bool LerDoTrecho(const TVexaXmlNode& ANo, const TTrechoRecebido& ATrecho);
  // Keeps AXml as XmlNfse: as ANo's part of the text it was received in when AXml is
  // exactly that part, otherwise as a text of its own.
  void GuardarXmlNfse(std::string AXml, const TVexaXmlNode* ANo);
  // XmlNfse's text, taken out of the received text for the moment when it is there.
  std::string TextoXmlNfse() const;
  std::unique_ptr<TNFSe> FNFSe;
  TVexaNFSeX* FOwner;
  mutable std::string FXmlNfse;
  mutable TTrechoRecebido FXmlNfseRecebido;  // XmlNfse, while it is only the received text's

  // ---- Kept by the list that holds the entry (its search index).
  TNotasFiscais* FLista = nullptr;
  mutable bool FPendente = false;  // handed out since its keys were last read
  int FPosicao = -1;
  int64_t FChaveRps = 0;
  int64_t FChaveNFSe = 0;
  std::string FChaveCnpjCpfSerieRps;
  uint8_t FChavesIndexadas = 0;  // the kinds of key this entry is indexed under
};

class TNotasFiscais : public TVexaObjectList<TNotaFiscal> {
public:
  // Same owner check as the entry.
  explicit TNotasFiscais(TVexaDFe* AOwner);
  ~TNotasFiscais() override;

  bool Transacao = false;
  std::string NumeroLote;
  std::string XMLLoteOriginal;
  std::string XMLLoteAssinado;
  // The reading alerts of every entry the last LoadFromString (LoadFromFile,
  // LoadFromStream, LoadFromIni, LoadFromIniFile) added, one per line ('' when none).
  std::string Alertas;
  // Why the last LoadFromString (LoadFromFile, LoadFromStream) added nothing; '' when it
  // read its document.
  std::string ErroCarga;

  TConfiguracoesNFSe& Configuracoes() const;
  std::string GetNamePath() const { return "NotaFiscal"; }

  // A new entry for the component, appended.
  TNotaFiscal* New();
  int Add(TNotaFiscal* ANota);
  void Insert(int Index, TNotaFiscal* ANota);
  TNotaFiscal* Items(int Index) const { return GetItem(Index); }
  // The changes of the object list, which keep the search index right.
  void SetItem(int Index, TNotaFiscal* ANota);
  void Delete(int Index);
  TNotaFiscal* Extract(int Index);
  void Clear() override;
  void Sort(const Comparer& ACmp);

  void GerarNFSe();
  // The first entry's INI form ('' for an empty list).
  std::string GerarIni();

  // The first entry (in the list's order) whose key equals the one searched, as the
  // comparers below compare them; nullptr when none. The searches go through an index
  // kept beside the list (each entry's keys read once, and again after the entry was
  // handed out through NFSe()), so one search costs O(1) and the list keeps its order.
  TNotaFiscal* FindByRps(const std::string& ANumRPS);
  TNotaFiscal* FindByNFSe(const std::string& ANumNFSe);
  TNotaFiscal* FindByCnpjCpfSerieRps(const std::string& CnpjCpf, const std::string& Serie,
                                     const std::string& ANumRPS);

  // Reads a document into new entries through the provider's reader: one entry per
  // invoice the reader finds in it (the document itself, each RPS of a lot or request,
  // each NFS-e of a list); a text that is not XML (JSON, text records) is one entry.
  // True when entries were added. A document in which the reader finds no invoice adds
  // nothing and gives false, with the reason, naming its root, in ErroCarga; an invoice
  // whose reading gives false is not kept either (ErroCarga says so). When a
  // reading raises, the entries of this call are taken out again and the exception
  // passes. With AGerarNFSe each new entry's RPS is generated (GerarXML).
  bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFSe = false);
  bool LoadFromString(const std::string& AXMLString, bool AGerarNFSe = false);
  // One new entry read from AXml as a single invoice; an entry whose reading raised is
  // dropped again before the exception leaves, so the list never keeps an invoice read
  // halfway.
  TNotaFiscal& CarregarNota(const std::string& AXml);
  // The same from ANo, an element of a parsed answer (TNotaFiscal::LerXML of the element).
  TNotaFiscal& CarregarNota(const TVexaXmlNode& ANo);
  bool LoadFromStream(std::istream& AStream, bool AGerarNFSe = false);
  // A new entry read from INI text / from an INI file; true when the list has
  // entries. The reader's alerts go to the entry's and the list's Alertas.
  bool LoadFromIni(const std::string& AIniString);
  bool LoadFromIniFile(const std::string& AArquivo);
  // Splits a document holding several NFS-e (a file or the text itself) into entries.
  bool LoadFromLoteNfse(const std::string& CaminhoArquivo);

  // Saves every entry's NFS-e, under PathNomeArquivo's name when it has one.
  bool GravarXML(const std::string& PathNomeArquivo = "");

  // EVexaNFSeException "Componente DANFSE não associado." without a linked printout.
  void VerificarDANFSE() const;
  // Every entry through the linked printout (its operation with no document).
  void Imprimir();
  void ImprimirPDF();
  void ImprimirPDF(TStream& AStream);

private:
  friend class TNotaFiscal;
  struct TIndice;
  enum TTipoChave : uint8_t { tcRps = 1, tcNFSe = 2, tcCnpjCpfSerieRps = 4 };
  // The index of that kind of key, brought up to date.
  TIndice& Indice(TTipoChave ATipo);
  void Acolher(TNotaFiscal* ANota);
  void Soltar(TNotaFiscal* ANota);
  // Positions changed: the index is built again at the next search.
  void Invalidar();
  // The provider's alerts of the last reading, into ANota's and the list's Alertas.
  void AnexarAlertasLeitura(TNotaFiscal& ANota);

  TVexaNFSeX* FOwner;
  std::unique_ptr<TIndice> FIndice;
  std::vector<TNotaFiscal*> FPendentes;
};

// The comparers of the searches (-1, 0 or 1).
int CompRpsPorNumero(const TNotaFiscal* A, const TNotaFiscal* B);
int CompNFSePorNumero(const TNotaFiscal* A, const TNotaFiscal* B);
int CompRpsPorCnpjCpfSerieNumero(const TNotaFiscal* A, const TNotaFiscal* B);

}  // namespace vexa
