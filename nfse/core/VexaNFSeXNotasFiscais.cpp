#include "VexaNFSeXNotasFiscais.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXDANFSeClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

namespace {

TVexaNFSeX* ComponenteNFSe(TVexaDFe* AOwner) {
  auto* c = dynamic_cast<TVexaNFSeX*>(AOwner);
  if (!c) throw EVexaNFSeException("AOwner deve ser do tipo TVexaNFSeX");
  return c;
}

IVexaNFSeXProvider& ProvedorDe(TVexaNFSeX& c) {
  if (!c.Provider()) throw EVexaNFSeException("Nenhum provedor selecionado");
  return *c.Provider();
}

std::string LerBytes(std::istream& s) {
  s.clear();
  s.seekg(0);
  return std::string(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
}

bool LerArquivoBytes(const std::string& Caminho, std::string& Conteudo) {
  std::ifstream f(Caminho, std::ios::binary);
  if (!f) return false;
  Conteudo = LerBytes(f);
  return true;
}

int Sinal(int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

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

std::string LimparXml(std::string x) {
  x = FastStringReplace(x, " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"", "", rfReplaceAll);
  x = FastStringReplace(x, " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"", "", rfReplaceAll);
  return RemoverPrefixosDesnecessarios(x);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry

TNotaFiscal::TNotaFiscal(TVexaDFe* AOwner) : FNFSe(std::make_unique<TNFSe>()), FOwner(ComponenteNFSe(AOwner)) {}

TNotaFiscal::~TNotaFiscal() = default;

std::string TNotaFiscal::GetXmlNfse() const {
  if (FXmlNfse.empty() || XmlEhUTF8(FXmlNfse)) return FXmlNfse;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + FXmlNfse;
}

void TNotaFiscal::SetXmlNfse(const std::string& Value) {
  LerXML(Value);
  FXmlNfse = Value;
}

std::string TNotaFiscal::GerarXML() {
  auto& p = ProvedorDe(Componente());
  std::string xml, alertas;
  p.GerarXml(*FNFSe, xml, alertas);
  XmlRps = xml;
  Alertas = alertas;
  return XmlRps;
}

bool TNotaFiscal::LerXML(const std::string& AXML) {
  auto& p = ProvedorDe(Componente());
  TtpXML tipo = txmlRPS;
  std::string tratado;
  const bool r = p.LerXML(AXML, *FNFSe, tipo, tratado);
  if (tipo == txmlNFSe)
    FXmlNfse = tratado;
  else if (tipo == txmlEspelho)
    XmlEspelho = tratado;
  else
    XmlRps = tratado;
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

std::string TNotaFiscal::CalcularPathArquivo() {
  auto& arq = Componente().Configuracoes().Arquivos();
  const TDateTime data = arq.EmissaoPathNFSe ? FNFSe->DataEmissaoRps : Now();
  const auto& id = FNFSe->Prestador.IdentificacaoPrestador;
  return PathWithDelim(arq.GetPathRPS(id.CpfCnpj, id.InscricaoEstadual, data));
}

std::string TNotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo) {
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
      NomeArq = ext.empty() ? NomeArquivo + ".xml" : NomeArquivo;
    }
    return Componente().Gravar(NomeArq, FXmlNfse, PathArquivo, ehUTF8);
  }
  NomeArqRps = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  return Componente().Gravar(NomeArqRps, XmlRps, "", ehUTF8);
}

bool TNotaFiscal::GravarStream(std::ostream& AStream) {
  if (XmlRps.empty()) GerarXML();
  if (FXmlNfse.empty()) FXmlNfse = XmlRps;
  AStream.write(FXmlNfse.data(), static_cast<std::streamsize>(FXmlNfse.size()));
  return true;
}

// ---------------------------------------------------------------------------
// Comparers

int CompRpsPorNumero(const TNotaFiscal* A, const TNotaFiscal* B) {
  const int64_t a = StrToIntDef(A->NFSe().IdentificacaoRps.Numero, 0);
  const int64_t b = StrToIntDef(B->NFSe().IdentificacaoRps.Numero, 0);
  return Sinal(a - b);
}

int CompNFSePorNumero(const TNotaFiscal* A, const TNotaFiscal* B) {
  const int64_t a = StrToInt64Def(A->NFSe().Numero, 0);
  const int64_t b = StrToInt64Def(B->NFSe().Numero, 0);
  return a < b ? -1 : (a > b ? 1 : 0);
}

namespace {
std::string ChaveCnpjCpfSerieRps(const TNotaFiscal* N) {
  const auto& n = N->NFSe();
  return Ajustar(n.Prestador.IdentificacaoPrestador.CpfCnpj, 14) + Ajustar(n.IdentificacaoRps.Serie, 5) +
         Ajustar(n.IdentificacaoRps.Numero, 15);
}
}  // namespace

int CompRpsPorCnpjCpfSerieNumero(const TNotaFiscal* A, const TNotaFiscal* B) {
  const int c = ChaveCnpjCpfSerieRps(A).compare(ChaveCnpjCpfSerieRps(B));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// List

TNotasFiscais::TNotasFiscais(TVexaDFe* AOwner) : TVexaObjectList<TNotaFiscal>(true), FOwner(ComponenteNFSe(AOwner)) {}

TNotasFiscais::~TNotasFiscais() = default;

TConfiguracoesNFSe& TNotasFiscais::Configuracoes() const { return FOwner->Configuracoes(); }

TNotaFiscal* TNotasFiscais::New() {
  auto n = std::make_unique<TNotaFiscal>(FOwner);
  TNotaFiscal* p = n.get();
  Add(n.release());
  return p;
}

int TNotasFiscais::Add(TNotaFiscal* ANota) {
  FChave = TChave::Nenhuma;
  return TVexaObjectList<TNotaFiscal>::Add(ANota);
}

void TNotasFiscais::Insert(int Index, TNotaFiscal* ANota) {
  FChave = TChave::Nenhuma;
  TVexaObjectList<TNotaFiscal>::Insert(Index, ANota);
}

void TNotasFiscais::GerarNFSe() {
  for (int i = 0; i < Count(); ++i) Items(i)->GerarXML();
}

std::string TNotasFiscais::GerarIni() { return Count() == 0 ? std::string() : Items(0)->GerarNFSeIni(); }

TNotaFiscal* TNotasFiscais::Procurar(TChave AChave, const Comparer& ACmp, const TNotaFiscal& AModelo) {
  if (Count() == 0) return nullptr;
  if (!IsSorted() || FChave != AChave) {
    Sort(ACmp);
    FChave = AChave;
  }
  const int i = FindObject(&AModelo, ACmp);
  return i < 0 ? nullptr : Items(i);
}

TNotaFiscal* TNotasFiscais::FindByRps(const std::string& ANumRPS) {
  if (Count() == 0) return nullptr;
  TNotaFiscal modelo(FOwner);
  modelo.NFSe().IdentificacaoRps.Numero = ANumRPS;
  return Procurar(TChave::Rps, CompRpsPorNumero, modelo);
}

TNotaFiscal* TNotasFiscais::FindByNFSe(const std::string& ANumNFSe) {
  if (Count() == 0) return nullptr;
  TNotaFiscal modelo(FOwner);
  modelo.NFSe().Numero = ANumNFSe;
  return Procurar(TChave::NFSe, CompNFSePorNumero, modelo);
}

TNotaFiscal* TNotasFiscais::FindByCnpjCpfSerieRps(const std::string& CnpjCpf, const std::string& Serie,
                                                  const std::string& ANumRPS) {
  if (Count() == 0) return nullptr;
  TNotaFiscal modelo(FOwner);
  modelo.NFSe().Prestador.IdentificacaoPrestador.CpfCnpj = CnpjCpf;
  modelo.NFSe().IdentificacaoRps.Serie = Serie;
  modelo.NFSe().IdentificacaoRps.Numero = ANumRPS;
  return Procurar(TChave::CnpjCpfSerieRps, CompRpsPorCnpjCpfSerieNumero, modelo);
}

bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFSe) {
  TNotaFiscal* n = New();
  n->LerXML(AXMLString);
  if (AGerarNFSe) n->GerarXML();
  return Count() > 0;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFSe) {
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
    for (int i = inicio; i < Count(); ++i) (ehRps ? Items(i)->NomeArqRps : Items(i)->NomeArq) = CaminhoArquivo;
  }
  return r;
}

namespace {
// A new entry filled by Ler; an entry whose reading raised is dropped again, so a
// failed load leaves the list as it was.
template <class FLer>
bool CarregarEntradaIni(TNotasFiscais& Lista, FLer Ler) {
  TNotaFiscal* nota = Lista.New();
  try {
    Ler(*nota);
  } catch (...) {
    Lista.Delete(Lista.IndexOf(nota));
    throw;
  }
  return Lista.Count() > 0;
}
}  // namespace

bool TNotasFiscais::LoadFromIni(const std::string& AIniString) {
  return CarregarEntradaIni(*this, [&](TNotaFiscal& n) { n.LerArqIni(AIniString); });
}

bool TNotasFiscais::LoadFromIniFile(const std::string& AArquivo) {
  return CarregarEntradaIni(*this, [&](TNotaFiscal& n) { n.LerArqIniArquivo(AArquivo); });
}

bool TNotasFiscais::LoadFromLoteNfse(const std::string& CaminhoArquivo) {
  std::string xml;
  const bool ehArquivo = !CaminhoArquivo.empty() && FilesExists(CaminhoArquivo) &&
                         LerArquivoBytes(CaminhoArquivo, xml);
  if (!ehArquivo) xml = CaminhoArquivo;
  xml = LimparXml(xml);

  for (const auto& [inicio, fim] : kTagsNFSe) {
    const auto p = xml.find(inicio);
    if (p != std::string::npos) {
      xml.erase(0, p);
      break;
    }
  }

  const int primeiro = Count();
  bool r = false;
  for (;;) {
    size_t corte = std::string::npos;
    for (const auto& [inicio, fim] : kTagsNFSe) {
      const auto p = xml.find(fim);
      if (p != std::string::npos) {
        corte = p + fim.size();
        break;
      }
    }
    if (corte == std::string::npos) break;
    const std::string peca = xml.substr(0, corte);
    xml = Trim(std::string_view(xml).substr(corte));
    r = LoadFromString(peca, false);
  }

  if (r) {
    const bool ehRps = CaminhoArquivo.find("-rps.xml") != std::string::npos;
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
  const std::string arquivo = nome + ext;
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->GravarXML(arquivo, pasta, txmlNFSe)) return false;
  return true;
}

}  // namespace vexa
