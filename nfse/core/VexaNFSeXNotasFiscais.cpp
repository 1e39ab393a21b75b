/*
 * Keeps the service invoices a component works on, and reads, writes, prints, saves and searches
 * them. Reading and generation start from an entry or the list, go to the configured provider, and
 * leave the invoice in the entry's data object and its text in a slot chosen by document kind. A
 * received NFS-e may stay as a part of the larger text it came in until a text of its own is asked
 * for. Lookups use an index built lazily beside the list: handing out an invoice queues its entry
 * for rereading, and a change of positions discards the index.
 */
#include "VexaNFSeXNotasFiscais.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <unordered_map>
#include <iterator>
#include <sstream>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXDANFSeClass.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// A null AOwner raises as well, since dynamic_cast of a null pointer gives null.
TVexaNFSeX* ComponenteDoDono(TVexaDFe* AOwner) {
  auto* c = dynamic_cast<TVexaNFSeX*>(AOwner);
  if (!c) throw EVexaNFSeException("AOwner deve ser do tipo TVexaNFSeX");
  return c;
}

// The provider is looked up at each use and not kept, so entries can be created before one is
// selected.
IVexaNFSeXProvider& ProvedorDe(TVexaNFSeX& c) {
  if (!c.Provider()) throw EVexaNFSeException("Nenhum provedor selecionado");
  return *c.Provider();
}

// clear() comes first because a stream that has already failed would refuse the seek; the text is
// then read from its beginning, wherever the caller had left the position.
std::string LerBytes(std::istream& s) {
  s.clear();
  s.seekg(0);
  return std::string(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
}

// False means only that the file did not open, and Conteudo is then untouched; an empty file gives
// true with an empty text.
bool LerArquivoBytes(const std::string& Caminho, std::string& Conteudo) {
  std::ifstream f(Caminho, std::ios::binary);
  if (!f) return false;
  Conteudo = LerBytes(f);
  return true;
}

// An RPS or NFS-e number as the searches compare it: 64-bit (the layouts allow 15
// digits), 0 when it is not a number.
int64_t ChaveNumero(const std::string& ANumero) { return StrToInt64Def(ANumero, 0); }

// Compares instead of subtracting, because the difference of two 64-bit values can overflow and
// would not fit the int result.
int Comparar(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

std::string Ajustar(std::string_view s, int n) { return PadLeft(s, n, U'0'); }

// Start and end tags of the NFS-e elements of batch documents, in the order tried.
constexpr std::pair<std::string_view, std::string_view> kTagsNFSe[] = {
    {"<CompNfse>", "</CompNfse>"},
    {"<ComplNfse>", "</ComplNfse>"},
    {"<NFS-e>", "</NFS-e>"},
    {"<Nfse>", "</Nfse>"},
    {"<nfse>", "</nfse>"},
    {"<Nota>", "</Nota>"},
    {"<NFe>", "</NFe>"},
    {"<nfdok ", "</nfdok>"},
    {"<nfs>", "</nfs>"},
    {"<nfeRpsNotaFiscal>", "</nfeRpsNotaFiscal>"},
    {"<notasFiscais>", "</notasFiscais>"},
    {"<notaFiscal>", "</notaFiscal>"},
    {"<NOTA>", "</NOTA>"},
    {"<NOTA_FISCAL>", "</NOTA_FISCAL>"},
    {"<tcCompNfse>", "</tcCompNfse>"},
};

// The two declarations are matched as exact text, leading space and double quotes included, so one
// written in another form stays.
std::string LimparXml(std::string x) {
  x = FastStringReplace(x, " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"", "", rfReplaceAll);
  x = FastStringReplace(x, " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"", "", rfReplaceAll);
  return RemoverPrefixosDesnecessarios(x);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry

TNotaFiscal::TNotaFiscal(TVexaDFe* AOwner) : FNFSe(std::make_unique<TNFSe>()), FOwner(ComponenteDoDono(AOwner)) {}

TNotaFiscal::~TNotaFiscal() = default;

std::string TNotaFiscal::GetXmlNfse() const {
  std::string xml = TextoXmlNfse();
  if (xml.empty() || XmlEhUTF8(xml)) return xml;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml;
}

// Turns a received part into a text of the entry's own on first call, which is why both fields are
// mutable in a const method. The reference points at the entry's field, so it shows later changes
// of that text.
const std::string& TNotaFiscal::XmlNfseArmazenado() const {
  if (!FXmlNfseRecebido.empty()) {
    FXmlNfse = FXmlNfseRecebido.Texto();
    // Released only after its text was copied out; from here FXmlNfse alone holds the document.
    FXmlNfseRecebido = {};
  }
  return FXmlNfse;
}

// Unlike XmlNfseArmazenado, leaves the stored form as it is, so a received part remains a part
// after the call.
std::string TNotaFiscal::TextoXmlNfse() const {
  return FXmlNfseRecebido.empty() ? FXmlNfse : FXmlNfseRecebido.Texto();
}

void TNotaFiscal::TomarXmlNfse(TNotaFiscal& AOutra) {
  // Without this return, taking from itself would end in the clearing steps below and lose the
  // text.
  if (&AOutra == this) return;
  FXmlNfseRecebido = std::move(AOutra.FXmlNfseRecebido);
  FXmlNfse = std::move(AOutra.FXmlNfse);
  // A moved-from object need not be empty, so both slots of AOutra are emptied explicitly;
  // otherwise TemXmlNfse could still answer true for it.
  AOutra.FXmlNfseRecebido = {};
  std::string().swap(AOutra.FXmlNfse);
}

// Keeps one rule for the two slots: when one is filled the other is emptied. A text that equals
// the node's part byte for byte is not stored twice; any difference, such as a change made by the
// reader, makes it a text of its own.
void TNotaFiscal::GuardarXmlNfse(std::string AXml, const TVexaXmlNode* ANo) {
  if (ANo) {
    TTrechoRecebido trecho = ANo->TrechoRecebido();
    if (!trecho.empty() && trecho.Igual(AXml)) {
      FXmlNfseRecebido = std::move(trecho);
      std::string().swap(FXmlNfse);
      return;
    }
  }
  FXmlNfseRecebido = {};
  FXmlNfse = std::move(AXml);
}

// The reading comes first because it may itself store the reader's treated text in the same slot;
// storing afterwards makes Value the one that stays. If the reading raises, Value is not stored.
void TNotaFiscal::SetXmlNfse(const std::string& Value) {
  LerXML(Value);
  GuardarXmlNfse(Value, nullptr);
}

void TNotaFiscal::SetXmlNfse(const TVexaXmlNode& ANo) {
  TTrechoRecebido trecho = ANo.TrechoRecebido();
  if (trecho.empty()) {
    // Made once and used for both the reading and the storing, hence moved only after Ler has
    // finished with it.
    std::string xml = DocumentoRecebido(ANo);
    Ler(xml, &ANo);
    GuardarXmlNfse(std::move(xml), nullptr);
    return;
  }
  LerDoTrecho(ANo, trecho);
  // Replaces whatever LerDoTrecho stored, so XmlNfse is the part as received even if the reader
  // returned a changed text.
  FXmlNfseRecebido = std::move(trecho);
  std::string().swap(FXmlNfse);
}

// Rebuilds Alertas from nothing at each call: the load's alerts first, then the writer's.
// Generating twice therefore does not repeat lines, and the load's alerts survive because they are
// kept apart in AlertasCarga.
std::string TNotaFiscal::GerarXML() {
  auto& p = ProvedorDe(Componente());
  std::string xml, alertas;
  p.GerarXml(*FNFSe, xml, alertas);
  XmlRps = xml;
  Alertas.clear();
  for (const std::string& a : AlertasCarga) Alertas += (Alertas.empty() ? "" : "\r\n") + a;
  if (!alertas.empty()) Alertas += (Alertas.empty() ? "" : "\r\n") + alertas;
  return XmlRps;
}

bool TNotaFiscal::LerXML(const std::string& AXML) { return Ler(AXML, nullptr); }

bool TNotaFiscal::LerXML(const TVexaXmlNode& ANo) {
  const TTrechoRecebido trecho = ANo.TrechoRecebido();
  return trecho.empty() ? Ler(DocumentoRecebido(ANo), &ANo) : LerDoTrecho(ANo, trecho);
}

// The reader reports the document kind through tipo, which picks the slot for the treated text.
// Starting from txmlRPS sends the text to XmlRps when the reader leaves tipo alone. The text is
// stored even when the result is false, so a caller that rejects the document has to drop the
// entry.
bool TNotaFiscal::Ler(const std::string& AXML, const TVexaXmlNode* ANo) {
  auto& p = ProvedorDe(Componente());
  TtpXML tipo = txmlRPS;
  std::string tratado;
  const bool r = ANo ? p.LerXMLDoNo(AXML, *ANo, *FNFSe, tipo, tratado) : p.LerXML(AXML, *FNFSe, tipo, tratado);
  if (tipo == txmlNFSe)
    GuardarXmlNfse(std::move(tratado), ANo);
  else if (tipo == txmlEspelho)
    XmlEspelho = std::move(tratado);
  else
    XmlRps = std::move(tratado);
  return r;
}

bool TNotaFiscal::LerDoTrecho(const TVexaXmlNode& ANo, const TTrechoRecebido& ATrecho) {
  auto& p = ProvedorDe(Componente());
  TtpXML tipo = txmlRPS;
  std::string tratado;  // stays empty unless the reader read the text
  // The empty text tells nothing to parse from: the reader works on the element, and a text in
  // tratado shows that it made one itself.
  const bool r = p.LerXMLDoNo(std::string(), ANo, *FNFSe, tipo, tratado);
  // Three outcomes: an NFS-e with no returned text, or with one equal to the part, stays a part;
  // an NFS-e whose text was changed is stored as its own text; a mirror document or RPS becomes a
  // text, made from the part if the reader returned none.
  if (tipo == txmlNFSe && (tratado.empty() || ATrecho.Igual(tratado))) {
    FXmlNfseRecebido = ATrecho;
    std::string().swap(FXmlNfse);
  } else if (tipo == txmlNFSe) {
    GuardarXmlNfse(std::move(tratado), nullptr);
  } else {
    (tipo == txmlEspelho ? XmlEspelho : XmlRps) = tratado.empty() ? ATrecho.Texto() : std::move(tratado);
  }
  return r;
}

bool TNotaFiscal::LerArqIni(const std::string& AIniString) {
  return ProvedorDe(Componente()).LerIni(AIniString, *FNFSe);
}

bool TNotaFiscal::LerArqIniArquivo(const std::string& AArquivo) {
  return ProvedorDe(Componente()).LerIniArquivo(AArquivo, *FNFSe);
}

std::string TNotaFiscal::GerarNFSeIni() { return ProvedorDe(Componente()).GerarIni(*FNFSe); }

namespace {

TVexaNFSeXDANFSeClass& DANFSeLigado(const TVexaNFSeX& Comp) {
  if (!Comp.DANFSE()) throw EVexaNFSeException("Componente DANFSE não associado.");
  return *Comp.DANFSE();
}

// The provider is copied to the printout before each print of an entry, so a change in the
// settings since the last print takes effect.
TVexaNFSeXDANFSeClass& DANFSeObrigatorio(TVexaNFSeX& Comp) {
  TVexaNFSeXDANFSeClass& d = DANFSeLigado(Comp);
  d.Provedor = Comp.Configuracoes().Geral().Provedor;
  return d;
}

void PrepararAmbiente(TVexaNFSeX& Comp, TVexaNFSeXDANFSeClass& d) {
  d.Producao = Comp.Configuracoes().WebServices().AmbienteCodigo() == 1 ? snSim : snNao;
}

}  // namespace

void TNotaFiscal::Imprimir() {
  TVexaNFSeXDANFSeClass& d = DANFSeObrigatorio(Componente());
  PrepararAmbiente(Componente(), d);
  d.ImprimirDANFSe(FNFSe.get());
}

void TNotaFiscal::ImprimirPDF() {
  TVexaNFSeXDANFSeClass& d = DANFSeObrigatorio(Componente());
  PrepararAmbiente(Componente(), d);
  d.ImprimirDANFSePDF(FNFSe.get());
}

void TNotaFiscal::ImprimirPDF(TMemoryStream& AStream) {
  TVexaNFSeXDANFSeClass& d = DANFSeObrigatorio(Componente());
  // Emptied only after the printout was found, so a missing one raises with the caller's stream
  // intact.
  AStream.Clear();
  d.ImprimirDANFSePDF(AStream, FNFSe.get());
}

void TNotasFiscais::VerificarDANFSE() const { DANFSeLigado(*FOwner); }

void TNotasFiscais::Imprimir() { DANFSeLigado(*FOwner).ImprimirDANFSe(nullptr); }

void TNotasFiscais::ImprimirPDF() { DANFSeLigado(*FOwner).ImprimirDANFSePDF(nullptr); }

void TNotasFiscais::ImprimirPDF(TStream& AStream) { DANFSeLigado(*FOwner).ImprimirDANFSePDF(AStream, nullptr); }

std::string TNotaFiscal::CalcularNomeArquivo() {
  const std::string id = Componente().GetNumID(FNFSe.get());
  if (id.empty()) throw EVexaNFSeException("ID Inválido. Impossível Salvar XML");
  return id + "-rps.xml";
}

// The date given to the folder settings is the RPS issue date or the current moment, according to
// EmissaoPathNFSe. With the current moment, saving the same RPS on different days can lead to
// different folders.
std::string TNotaFiscal::CalcularPathArquivo() {
  auto& arq = Componente().Configuracoes().Arquivos();
  const TDateTime data = arq.EmissaoPathNFSe ? FNFSe->DataEmissaoRps : Now();
  const auto& id = FNFSe->Prestador.IdentificacaoPrestador;
  return PathWithDelim(arq.GetPathRPS(id.CpfCnpj, id.InscricaoEstadual, data));
}

std::string TNotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo) {
  // The name is settled before the folder, so an invoice without an identifier raises before the
  // file settings are asked for a path.
  if (NomeArquivo.empty()) NomeArquivo = CalcularNomeArquivo();
  if (PathArquivo.empty())
    PathArquivo = CalcularPathArquivo();
  else
    PathArquivo = PathWithDelim(PathArquivo);
  return PathArquivo + NomeArquivo;
}

bool TNotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo, TtpXML aTipo) {
  if (XmlRps.empty()) GerarXML();
  const bool ehUTF8 = StringIsXML(XmlRps);
  if (aTipo == txmlNFSe) {
    if (NomeArquivo.empty()) {
      NomeArq = Componente().GetNumID(FNFSe.get()) + "-nfse.xml";
    } else {
      std::string pasta, nome, ext;
      ParseNomeArquivo(NomeArquivo, pasta, nome, ext);
      // A name without an extension gets one: "nota" is saved as "nota.xml", while "nota.txt"
      // stays as given.
      NomeArq = ext.empty() ? NomeArquivo + ".xml" : NomeArquivo;
    }
    return Componente().Gravar(NomeArq, TextoXmlNfse(), PathArquivo, ehUTF8);
  }
  NomeArqRps = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  // NomeArqRps already holds folder and name together, hence the empty path argument.
  return Componente().Gravar(NomeArqRps, XmlRps, "", ehUTF8);
}

bool TNotaFiscal::GravarStream(std::ostream& AStream) {
  if (XmlRps.empty()) GerarXML();
  if (!FXmlNfseRecebido.empty()) {
    // Writes the part straight from the received text, without first making a copy of it.
    FXmlNfseRecebido.Escrever(AStream);
    return true;
  }
  if (FXmlNfse.empty()) FXmlNfse = XmlRps;
  AStream.write(FXmlNfse.data(), static_cast<std::streamsize>(FXmlNfse.size()));
  return true;
}

// ---------------------------------------------------------------------------
// Comparers

int CompRpsPorNumero(const TNotaFiscal* A, const TNotaFiscal* B) {
  // Numbers are compared by value and not as text, so 9 comes before 10.
  return Comparar(ChaveNumero(A->NFSe().IdentificacaoRps.Numero), ChaveNumero(B->NFSe().IdentificacaoRps.Numero));
}

int CompNFSePorNumero(const TNotaFiscal* A, const TNotaFiscal* B) {
  return Comparar(ChaveNumero(A->NFSe().Numero), ChaveNumero(B->NFSe().Numero));
}

namespace {
// Zero padding gives each field a fixed width, so comparing the joined text compares taxpayer,
// then series, then number. Series "1" and number "25" become "00001" and "000000000000025" after
// the 14 places of the CPF/CNPJ. The comparer, the index and the search share this function, so
// they agree on what counts as equal.
std::string ChaveCnpjCpfSerieRps(std::string_view CnpjCpf, std::string_view Serie, std::string_view Numero) {
  return Ajustar(CnpjCpf, 14) + Ajustar(Serie, 5) + Ajustar(Numero, 15);
}
std::string ChaveCnpjCpfSerieRps(const TNotaFiscal* N) {
  const auto& n = N->NFSe();
  return ChaveCnpjCpfSerieRps(n.Prestador.IdentificacaoPrestador.CpfCnpj, n.IdentificacaoRps.Serie,
                              n.IdentificacaoRps.Numero);
}
}  // namespace

int CompRpsPorCnpjCpfSerieNumero(const TNotaFiscal* A, const TNotaFiscal* B) {
  // compare() promises only a sign, not a size, so the result is brought to -1, 0 or 1.
  const int c = ChaveCnpjCpfSerieRps(A).compare(ChaveCnpjCpfSerieRps(B));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// List

// The search index: for each kind of key built so far, the positions of the entries
// with each key value. Positions are those of the list; an append keeps them, any
// other change of the list builds the index again at the next search.
struct TNotasFiscais::TIndice {
  // Bit set of TTipoChave values for the kinds already filled in: 5 means RPS number (1) and
  // CPF/CNPJ with series and number (4).
  uint8_t Construidos = 0;
  // Entries may share a key, so each key holds a set of positions; being ordered, its first
  // element is the earliest entry in the list.
  std::unordered_map<int64_t, std::set<int>> Rps;
  std::unordered_map<int64_t, std::set<int>> NFSe;
  std::unordered_map<std::string, std::set<int>> CnpjCpfSerieRps;

  // A key left without positions is removed altogether. Primeira relies on this when it reads the
  // first element of a set without testing for an empty one.
  template <class TMapa, class TChave>
  static void Retirar(TMapa& m, const TChave& k, int Posicao) {
    auto it = m.find(k);
    if (it == m.end()) return;
    it->second.erase(Posicao);
    if (it->second.empty()) m.erase(it);
  }

  // Reads the keys of the kinds ATipos of an entry (from its invoice as it stands now)
  // and files the entry under them, in place of what it was filed under before.
  void Indexar(TNotaFiscal& n, uint8_t ATipos) {
    // Reads the field directly: going through NFSe() would queue the entry again while it is being
    // indexed.
    const TNFSe& d = *n.FNFSe;
    if (ATipos & tcRps) {
      // Takes the entry out under the key stored at the last indexing, because the invoice may by
      // now hold another number and the old filing could not be found from it.
      if (n.FChavesIndexadas & tcRps) Retirar(Rps, n.FChaveRps, n.FPosicao);
      n.FChaveRps = ChaveNumero(d.IdentificacaoRps.Numero);
      Rps[n.FChaveRps].insert(n.FPosicao);
    }
    if (ATipos & tcNFSe) {
      if (n.FChavesIndexadas & tcNFSe) Retirar(NFSe, n.FChaveNFSe, n.FPosicao);
      n.FChaveNFSe = ChaveNumero(d.Numero);
      NFSe[n.FChaveNFSe].insert(n.FPosicao);
    }
    if (ATipos & tcCnpjCpfSerieRps) {
      if (n.FChavesIndexadas & tcCnpjCpfSerieRps) Retirar(CnpjCpfSerieRps, n.FChaveCnpjCpfSerieRps, n.FPosicao);
      n.FChaveCnpjCpfSerieRps = ChaveCnpjCpfSerieRps(d.Prestador.IdentificacaoPrestador.CpfCnpj,
                                                     d.IdentificacaoRps.Serie, d.IdentificacaoRps.Numero);
      CnpjCpfSerieRps[n.FChaveCnpjCpfSerieRps].insert(n.FPosicao);
    }
    n.FChavesIndexadas |= ATipos;
  }

  template <class TMapa, class TChave>
  static int Primeira(const TMapa& m, const TChave& k) {
    auto it = m.find(k);
    return it == m.end() ? -1 : *it->second.begin();
  }
};

// NFSe() calls this only for an entry not yet pending, so the queue holds it once. The next search
// rereads the keys and ends the pending state, so a reference kept from before that search is no
// longer tracked: call NFSe() again before changing a key field.
void TNotaFiscal::MarcarPendente() const {
  if (!FLista->FIndice) return;  // no index to keep yet
  FPendente = true;
  FLista->FPendentes.push_back(const_cast<TNotaFiscal*>(this));
}

TNotasFiscais::TNotasFiscais(TVexaDFe* AOwner) : TVexaObjectList<TNotaFiscal>(true), FOwner(ComponenteDoDono(AOwner)) {}

TNotasFiscais::~TNotasFiscais() = default;

TConfiguracoesNFSe& TNotasFiscais::Configuracoes() const { return FOwner->Configuracoes(); }

TNotaFiscal* TNotasFiscais::New() {
  auto n = std::make_unique<TNotaFiscal>(FOwner);
  TNotaFiscal* p = n.get();
  Add(n.release());
  return p;
}

// Clears what an earlier list may have left in the entry; old key flags would make Indexar look
// for filings that this list's index does not have.
void TNotasFiscais::Acolher(TNotaFiscal* ANota) {
  if (!ANota) return;
  ANota->FLista = this;
  ANota->FPendente = false;
  ANota->FChavesIndexadas = 0;
  ANota->FPosicao = -1;
}

void TNotasFiscais::Soltar(TNotaFiscal* ANota) {
  if (!ANota || ANota->FLista != this) return;
  // The queue holds plain pointers, so an entry leaving the list must leave the queue too, or the
  // next search would follow a pointer to an entry that may be gone.
  if (ANota->FPendente) FPendentes.erase(std::remove(FPendentes.begin(), FPendentes.end(), ANota), FPendentes.end());
  ANota->FLista = nullptr;
  ANota->FPendente = false;
}

// The flags are reset through the queue before it is emptied. An entry left marked as pending
// would not be queued by NFSe() again, and its later key changes would go unseen. The queued
// entries must still exist at this point.
void TNotasFiscais::Invalidar() {
  for (TNotaFiscal* n : FPendentes) n->FPendente = false;
  FPendentes.clear();
  FIndice.reset();
}

int TNotasFiscais::Add(TNotaFiscal* ANota) {
  const int i = TVexaObjectList<TNotaFiscal>::Add(ANota);
  Acolher(ANota);
  // Appended: the others keep their places, and its keys are read at the next search.
  if (FIndice && ANota) {
    // Indexar files an entry under FPosicao, so the position is set before the entry is queued.
    // Setting the flag here also keeps NFSe() from queueing it a second time.
    ANota->FPosicao = i;
    ANota->FPendente = true;
    FPendentes.push_back(ANota);
  }
  return i;
}

void TNotasFiscais::Insert(int Index, TNotaFiscal* ANota) {
  TVexaObjectList<TNotaFiscal>::Insert(Index, ANota);
  Acolher(ANota);
  // Entries from Index onward have moved by one, so positions filed in the index no longer hold.
  Invalidar();
}

void TNotasFiscais::SetItem(int Index, TNotaFiscal* ANota) {
  TNotaFiscal* antiga = GetItem(Index);
  // Putting an entry in its own place changes nothing, and returning here avoids replacing an
  // entry by itself.
  if (antiga == ANota) return;
  // Detached before the base class replaces it, while the old entry can still be written to.
  Soltar(antiga);
  TVexaObjectList<TNotaFiscal>::SetItem(Index, ANota);
  Acolher(ANota);
  Invalidar();
}

void TNotasFiscais::Delete(int Index) {
  // Must precede the base Delete, after which the entry may no longer exist.
  Soltar(GetItem(Index));
  TVexaObjectList<TNotaFiscal>::Delete(Index);
  Invalidar();
}

TNotaFiscal* TNotasFiscais::Extract(int Index) {
  // Cuts the link to this list, so calling NFSe() on the extracted entry does not reach back into
  // it.
  Soltar(GetItem(Index));
  TNotaFiscal* n = TVexaObjectList<TNotaFiscal>::Extract(Index);
  Invalidar();
  return n;
}

void TNotasFiscais::Clear() {
  // Comes before the base Clear because it writes to the queued entries, which may not outlive
  // that call.
  Invalidar();
  for (TNotaFiscal* n : *this) n->FLista = nullptr;
  TVexaObjectList<TNotaFiscal>::Clear();
}

void TNotasFiscais::Sort(const Comparer& ACmp) {
  TVexaObjectList<TNotaFiscal>::Sort(ACmp);
  // Positions have changed, and the comparers, by calling NFSe(), may have queued entries during
  // the sort; this drops both the index and that queue.
  Invalidar();
}

// Brings the index up to date in steps: create it if absent, reread queued entries for the kinds
// already built, then fill the requested kind if it is new. Searching by RPS and then by NFS-e
// takes Construidos from 0 to 1 to 3, and the second search leaves the RPS keys alone. A new index
// has no queue to process, since nothing is queued while there is none.
TNotasFiscais::TIndice& TNotasFiscais::Indice(TTipoChave ATipo) {
  if (!FIndice) {
    FIndice = std::make_unique<TIndice>();
    for (int i = 0; i < Count(); ++i) {
      TNotaFiscal* n = GetItem(i);
      n->FPosicao = i;
      n->FChavesIndexadas = 0;
    }
  } else if (!FPendentes.empty()) {
    // Entries handed out since the last search: their keys are read again.
    for (TNotaFiscal* n : FPendentes) {
      // Reset before the rereading, so a later NFSe() call can queue the entry again.
      n->FPendente = false;
      FIndice->Indexar(*n, FIndice->Construidos);
    }
    FPendentes.clear();
  }
  if (!(FIndice->Construidos & ATipo)) {
    // Reads the whole list once for this kind; later searches of the same kind reread queued
    // entries only.
    for (int i = 0; i < Count(); ++i) FIndice->Indexar(*GetItem(i), ATipo);
    FIndice->Construidos |= ATipo;
  }
  return *FIndice;
}

void TNotasFiscais::GerarNFSe() {
  for (int i = 0; i < Count(); ++i) Items(i)->GerarXML();
}

std::string TNotasFiscais::GerarIni() { return Count() == 0 ? std::string() : Items(0)->GerarNFSeIni(); }

TNotaFiscal* TNotasFiscais::FindByRps(const std::string& ANumRPS) {
  if (Count() == 0) return nullptr;
  // ChaveNumero turns text that is not a number into 0, so such a search finds the first entry
  // whose RPS number is also 0 or not a number.
  const int i = TIndice::Primeira(Indice(tcRps).Rps, ChaveNumero(ANumRPS));
  return i < 0 ? nullptr : GetItem(i);
}

TNotaFiscal* TNotasFiscais::FindByNFSe(const std::string& ANumNFSe) {
  if (Count() == 0) return nullptr;
  const int i = TIndice::Primeira(Indice(tcNFSe).NFSe, ChaveNumero(ANumNFSe));
  return i < 0 ? nullptr : GetItem(i);
}

TNotaFiscal* TNotasFiscais::FindByCnpjCpfSerieRps(const std::string& CnpjCpf, const std::string& Serie,
                                                  const std::string& ANumRPS) {
  if (Count() == 0) return nullptr;
  // The searched values are padded like the stored ones, so callers can pass series "1" without
  // leading zeros.
  const int i = TIndice::Primeira(Indice(tcCnpjCpfSerieRps).CnpjCpfSerieRps,
                                  ChaveCnpjCpfSerieRps(CnpjCpf, Serie, ANumRPS));
  return i < 0 ? nullptr : GetItem(i);
}

namespace {
// A new entry filled by Ler; an entry whose reading raised is dropped again, so a
// failed load leaves the list as it was (no invoice read halfway stays in it).
template <class FLer>
TNotaFiscal& CarregarEntrada(TNotasFiscais& Lista, FLer Ler) {
  TNotaFiscal* nota = Lista.New();
  try {
    Ler(*nota);
  } catch (...) {
    Lista.Delete(Lista.IndexOf(nota));
    throw;
  }
  return *nota;
}
}  // namespace

// Call it right after the reading, while the provider still holds that reading's alerts. Each goes
// to AlertasCarga as well as Alertas because GerarXML rebuilds the entry's Alertas from that list.
void TNotasFiscais::AnexarAlertasLeitura(TNotaFiscal& ANota) {
  // What the reader met and kept with an alert (a code outside its tables...).
  for (const std::string& a : ProvedorDe(*FOwner).AlertasLeitura()) {
    ANota.AlertasCarga.push_back(a);
    ANota.Alertas += (ANota.Alertas.empty() ? "" : "\r\n") + a;
    Alertas += (Alertas.empty() ? "" : "\r\n") + a;
  }
}

// Text that is not well-formed XML goes to the provider to be split into invoices; XML is parsed
// and the provider picks the elements that are invoices. Both ways end in the same lambda, which
// adds one entry per invoice. A refused invoice costs only its own entry, whereas an exception
// removes the entries added by this call.
bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFSe) {
  ErroCarga.clear();
  Alertas.clear();
  // Marks where this call's entries begin; the undo on an exception and the result both count from
  // here.
  const int inicio = Count();
  // An invoice the reader could not read (its result false) is not kept.
  const auto ler = [&](const std::string& AXml, const TVexaXmlNode* ANo) {
    TNotaFiscal* n = New();
    if (!(ANo ? n->LerXML(*ANo) : n->LerXML(AXml))) {
      // New() appends, so the refused entry is the last one.
      Delete(Count() - 1);
      ErroCarga = "Documento não reconhecido pelo leitor do provedor.";
      return;
    }
    // Done before GerarXML, which builds the entry's Alertas starting from the load's alerts.
    AnexarAlertasLeitura(*n);
    if (AGerarNFSe) n->GerarXML();
  };
  try {
    const std::string texto = TextoParaLeitura(AXMLString);
    if (!XmlBemFormado(texto)) {
      // A layout that is not XML (JSON, text records), or a text the reader is to judge:
      // each invoice the family's reader finds in it (the RPS of a positional lot file).
      const std::vector<std::string> notas = ProvedorDe(*FOwner).NotasDoTexto(AXMLString);
      if (notas.empty()) {
        ErroCarga = "Documento não reconhecido pelo provedor: texto sem RPS nem NFS-e.";
        return false;
      }
      for (const std::string& nota : notas) ler(nota, nullptr);
    } else {
      // The nodes in notas belong to this document, so it has to stay alive until the last of them
      // is read.
      TVexaXmlDocument doc;
      doc.LoadFromXml(texto);
      const TVexaXmlNode* raiz = doc.Root();
      const std::vector<const TVexaXmlNode*> notas =
          raiz ? ProvedorDe(*FOwner).NotasDoDocumento(*raiz) : std::vector<const TVexaXmlNode*>{};
      if (notas.empty()) {
        ErroCarga = "Documento não reconhecido pelo provedor: elemento raiz <" +
                    (raiz ? raiz->LocalName() : std::string()) + "> sem RPS nem NFS-e.";
        return false;
      }
      // A document that is itself one invoice is read from its text, as the reader takes
      // it; each RPS of a lot or request, each NFS-e of a list, is an invoice of its own.
      if (notas.size() == 1 && notas.front() == raiz)
        ler(AXMLString, nullptr);
      else
        for (const TVexaXmlNode* no : notas) ler(std::string(), no);
    }
  } catch (...) {
    while (Count() > inicio) Delete(Count() - 1);
    // The alerts collected so far came from entries that have just been removed.
    Alertas.clear();
    throw;
  }
  // One accepted invoice is enough: if one of three is refused, the result is true and ErroCarga
  // still tells of the refusal.
  return Count() > inicio;
}

TNotaFiscal& TNotasFiscais::CarregarNota(const std::string& AXml) {
  // Only an exception drops the entry; the false result of LerXML is not looked at here, so the
  // entry then stays in the list.
  return CarregarEntrada(*this, [&](TNotaFiscal& e) { e.LerXML(AXml); });
}

TNotaFiscal& TNotasFiscais::CarregarNota(const TVexaXmlNode& ANo) {
  return CarregarEntrada(*this, [&](TNotaFiscal& e) { e.LerXML(ANo); });
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFSe) {
  // LerBytes rewinds, so the whole stream is loaded even if part of it was already read.
  return LoadFromString(LerBytes(AStream), AGerarNFSe);
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFSe) {
  std::string conteudo;
  if (!LerArquivoBytes(CaminhoArquivo, conteudo))
    throw EVexaNFSeException("Arquivo: " + CaminhoArquivo + " não encontrado.");
  const int inicio = Count();
  const bool r = LoadFromString(conteudo, AGerarNFSe);
  if (r) {
    const bool ehRps = CaminhoArquivo.find("-rps.xml") != std::string::npos;
    // Only the entries added by this call get the file name; "-rps.xml" in the path decides
    // whether it is kept as the RPS file or the NFS-e file.
    for (int i = inicio; i < Count(); ++i) (ehRps ? Items(i)->NomeArqRps : Items(i)->NomeArq) = CaminhoArquivo;
  }
  return r;
}

bool TNotasFiscais::LoadFromIni(const std::string& AIniString) {
  Alertas.clear();
  // The entry is complete before its alerts are fetched, and a reading that raises leaves through
  // CarregarEntrada with no alerts added.
  AnexarAlertasLeitura(CarregarEntrada(*this, [&](TNotaFiscal& n) { n.LerArqIni(AIniString); }));
  return Count() > 0;
}

bool TNotasFiscais::LoadFromIniFile(const std::string& AArquivo) {
  Alertas.clear();
  AnexarAlertasLeitura(CarregarEntrada(*this, [&](TNotaFiscal& n) { n.LerArqIniArquivo(AArquivo); }));
  return Count() > 0;
}

// Takes a path or the document itself: an argument that is not an existing, readable file is
// treated as the text. The text is trimmed to its first invoice tag, cut after each end tag, and
// each piece is loaded through LoadFromString.
bool TNotasFiscais::LoadFromLoteNfse(const std::string& CaminhoArquivo) {
  std::string xml;
  const bool ehArquivo = !CaminhoArquivo.empty() && FilesExists(CaminhoArquivo) &&
                         LerArquivoBytes(CaminhoArquivo, xml);
  if (!ehArquivo) xml = CaminhoArquivo;
  xml = LimparXml(xml);

  // Drops what stands before the invoices, such as the opening tag of a list. The first tag in
  // table order that occurs decides, even if another one appears earlier in the text.
  for (const auto& [inicio, fim] : kTagsNFSe) {
    const auto p = xml.find(inicio);
    if (p != std::string::npos) {
      xml.erase(0, p);
      break;
    }
  }

  const int primeiro = Count();
  bool r = false;
  // The text is cut in place: the rest after each piece is never copied, and each end
  // tag's next occurrence is searched again only once the cuts have passed it, so the
  // whole batch is read in one pass per tag.
  constexpr size_t kTags = std::size(kTagsNFSe);
  std::array<size_t, kTags> proxima;
  proxima.fill(0);
  // Separates a tag not searched yet from one searched and not found, whose position is npos; the
  // latter is not looked for again.
  std::array<bool, kTags> procurada{};
  size_t inicio = 0;
  // The cast keeps bytes above 127 from becoming negative where char is signed, which would make
  // accented UTF-8 text count as blanks.
  auto PularBrancos = [&] {
    while (inicio < xml.size() && static_cast<unsigned char>(xml[inicio]) <= 32) ++inicio;
  };
  for (;;) {
    size_t corte = std::string::npos;
    for (size_t t = 0; t < kTags; ++t) {
      // A stored position is still good while it lies at or after the current start; it is
      // searched again only when a cut has gone past it.
      if (!procurada[t] || (proxima[t] != std::string::npos && proxima[t] < inicio)) {
        proxima[t] = xml.find(kTagsNFSe[t].second, inicio);
        procurada[t] = true;
      }
      if (proxima[t] != std::string::npos) {
        // Table order matters here too: in "<CompNfse><Nfse>...</Nfse></CompNfse>" the cut falls
        // after "</CompNfse>", although "</Nfse>" comes first in the text, so the wrapper stays
        // whole.
        corte = proxima[t] + kTagsNFSe[t].second.size();
        break;
      }
    }
    // No end tag remains, so what is left, such as the closing tag of the list, is not loaded.
    if (corte == std::string::npos) break;
    const std::string peca = xml.substr(inicio, corte - inicio);
    inicio = corte;
    PularBrancos();
    r = LoadFromString(peca, false);
  }

  if (r) {
    const bool ehRps = CaminhoArquivo.find("-rps.xml") != std::string::npos;
    // Starts at the first entry added here, so earlier ones keep their names. Entries cut from a
    // file take its path; those from plain text are named after their own identifier.
    for (int i = primeiro; i < Count(); ++i) {
      TNotaFiscal* n = Items(i);
      if (ehRps)
        n->NomeArqRps = CaminhoArquivo;
      else if (ehArquivo)
        n->NomeArq = CaminhoArquivo;
      else
        n->NomeArq = FOwner->GetNumID(&n->NFSe()) + "-nfse.xml";
    }
  }
  return r;
}

bool TNotasFiscais::GravarXML(const std::string& PathNomeArquivo) {
  std::string pasta, nome, ext;
  ParseNomeArquivo(PathNomeArquivo, pasta, nome, ext);
  // An empty argument gives an empty name, and each entry then builds its own from its identifier.
  const std::string arquivo = nome + ext;
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->GravarXML(arquivo, pasta, txmlNFSe)) return false;
  return true;
}

}  // namespace vexa
