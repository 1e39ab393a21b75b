// The NFS-e component's list of the invoices it works on: each entry holds one TNFSe
// with its RPS text, the NFS-e text received, the mirror document, the alerts of the
// last generation and the names of its saved files. Generation and reading go
// through the component's provider. Printing and e-mail are handled by the DANFSe
// and mail units.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "VexaBase.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaStreams.hpp"

namespace vexa {

class TNFSe;
class TVexaNFSeX;
class TVexaDFe;
class TConfiguracoesNFSe;

class TNotaFiscal {
public:
  // Raises EVexaNFSeException "AOwner deve ser do tipo TVexaNFSeX" unless AOwner is
  // an NFS-e component.
  explicit TNotaFiscal(TVexaDFe* AOwner);
  ~TNotaFiscal();
  TNotaFiscal(const TNotaFiscal&) = delete;
  TNotaFiscal& operator=(const TNotaFiscal&) = delete;

  TNFSe& NFSe() const { return *FNFSe; }
  std::string Alertas;
  std::string NomeArq;
  std::string NomeArqRps;
  bool Confirmada = false;
  std::string XmlRps;
  std::string XmlEspelho;

  // XmlNfse, with a UTF-8 declaration in front when it has none (the stored text
  // stays as it is); '' when empty.
  std::string GetXmlNfse() const;
  // Reads Value into the invoice, then keeps Value itself as XmlNfse.
  void SetXmlNfse(const std::string& Value);
  const std::string& XmlNfseArmazenado() const { return FXmlNfse; }

  // The provider's writer: XmlRps and Alertas of this invoice; gives XmlRps. Raises
  // "Nenhum provedor selecionado" without a provider.
  std::string GerarXML();
  // The provider's reader: fills the invoice and keeps the treated text by its kind.
  bool LerXML(const std::string& AXML);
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
  TVexaNFSeX& Componente() const { return *FOwner; }
  std::unique_ptr<TNFSe> FNFSe;
  TVexaNFSeX* FOwner;
  std::string FXmlNfse;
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
  std::string Alertas;

  TConfiguracoesNFSe& Configuracoes() const;
  std::string GetNamePath() const { return "NotaFiscal"; }

  // A new entry for the component, appended.
  TNotaFiscal* New();
  int Add(TNotaFiscal* ANota);
  void Insert(int Index, TNotaFiscal* ANota);
  TNotaFiscal* Items(int Index) const { return GetItem(Index); }

  void GerarNFSe();
  // The first entry's INI form ('' for an empty list).
  std::string GerarIni();

  // Binary searches; the list is sorted by the search's key first when needed (the
  // entries keep the new order). nullptr when not found.
  TNotaFiscal* FindByRps(const std::string& ANumRPS);
  TNotaFiscal* FindByNFSe(const std::string& ANumNFSe);
  TNotaFiscal* FindByCnpjCpfSerieRps(const std::string& CnpjCpf, const std::string& Serie,
                                     const std::string& ANumRPS);

  bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFSe = false);
  bool LoadFromString(const std::string& AXMLString, bool AGerarNFSe = false);
  bool LoadFromStream(std::istream& AStream, bool AGerarNFSe = false);
  // A new entry read from INI text / from an INI file; true when the list has
  // entries.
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
  enum class TChave { Nenhuma, Rps, NFSe, CnpjCpfSerieRps };
  TNotaFiscal* Procurar(TChave AChave, const Comparer& ACmp, const TNotaFiscal& AModelo);

  TVexaNFSeX* FOwner;
  TChave FChave = TChave::Nenhuma;
};

// The comparers of the searches (-1, 0 or 1).
int CompRpsPorNumero(const TNotaFiscal* A, const TNotaFiscal* B);
int CompNFSePorNumero(const TNotaFiscal* A, const TNotaFiscal* B);
int CompRpsPorCnpjCpfSerieNumero(const TNotaFiscal* A, const TNotaFiscal* B);

}  // namespace vexa
