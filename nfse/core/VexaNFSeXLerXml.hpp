// Base of every provider family's reader: turns an NFS-e, an RPS or an INI text back
// into a TNFSe. A provider makes one reader per read, sets NFSe and the context, runs
// LerXml (or LerIni) and drops the reader. The base gives the families the decision
// NFS-e or RPS, the normalisers of the XML text, service-list codes, municipality codes
// and rates, the service-list descriptions, the reading of item lists merged into the
// service description (the writers' tabulated and JSON forms) and the public link.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaXmlReader.hpp"

namespace vexa {

class TNFSe;
class TCatalogoNFSe;
class TTabServicos;

class TNFSeRClass : public TVexaXmlReader {
public:
  // Keeps the provider and applies the base Configuracao. A family's own
  // Configuracao runs after construction: build family readers with Criar<T>.
  explicit TNFSeRClass(IVexaNFSeXProviderPtr AOwner);
  ~TNFSeRClass() override;

  template <class T>
  static std::unique_ptr<T> Criar(IVexaNFSeXProviderPtr AOwner) {
    auto r = std::make_unique<T>(std::move(AOwner));
    r->Configuracao();
    return r;
  }

  // ---- Context filled by the provider
  TNFSe* NFSe = nullptr;  // not owned
  TnfseProvedor Provedor = proNenhum;
  TtpXML tpXML = txmlRPS;
  TVexaTipoAmbiente Ambiente = taProducao;
  const TCatalogoNFSe* IniParams = nullptr;  // the municipality catalogue, not owned

  const IVexaNFSeXProviderPtr& FPAOwner() const { return FProvider; }
  const std::string& QuebraDeLinha() const { return FpQuebradeLinha; }

  // Raises EVexaDFeException "<class>.LerXml, não implementado" unless overridden.
  bool LerXml() override;
  // Takes the provider's line-break text and sets its ImprimirLocalPrestServ (unless
  // the Params say "NaoImprimirLocalPrestServ"). Families call it first.
  virtual void Configuracao();
  // True for an NFS-e: the document has an element named InfNfse (any prefix, any
  // letter case); false for an RPS.
  virtual bool TipodeXMLLeitura(const std::string& aArquivo);
  // References decoded to their characters, then every '&' written as "&amp;".
  virtual std::string NormatizarXml(const std::string& aXml);
  // Reads Arquivo (INI text or the name of an INI file): an NFS-e INI (key TipoXML
  // of [IdentificacaoNFSe] not empty and not "RPS") through LerIniNfse, anything else
  // through LerIniRps. Always true.
  virtual bool LerIni();

  // "99.99" from the digits (codes below 100 get subitem 01); codes longer than 5
  // characters unchanged. "7" gives "07.01", "" gives "00.01".
  static std::string NormatizarItemListaServico(std::string_view Codigo);
  // Codes up to 6 characters: first two characters + the rest as a 5-digit number.
  static std::string NormatizarCodigoMunicipio(std::string_view Codigo);
  // A fraction below 1 becomes a percentage.
  static double NormatizarAliquota(double Aliquota);

  // Description of a service-list code (the external plain-text table when the
  // provider's TabServicosExt is set, else the service list); '' when unknown.
  std::string ItemListaServicoDescricao(std::string_view Codigo);
  // The municipality's name from the catalogue (section = the code), its UF in xUF.
  std::string ObterNomeMunicipioUF(int ACodigoMunicipio, std::string& xUF) const;

  // Item lists merged into the service description: sets DetalharServico of the
  // provider and adds one service item per listed item when the text holds a list.
  void VerificarSeConteudoEhLista(const std::string& aDiscriminacao);
  // The first balanced [..] or {..} group of the text; the whole text when none.
  static std::string ExtrairLista(const std::string& ADiscriminacao);
  // A JSON array of items; invalid JSON raises the JSON library's exception.
  void LerListaJson(const std::string& aDiscriminacao);
  // The tabulated form "{[[Descricao=...]...]]...}".
  void LerListaTabulada(const std::string& aDiscriminacao);
  // Loads the service list once (ApenasSeNaoLido) or again.
  void LerParamsTabIni(bool ApenasSeNaoLido);
  // Fills NFSe->Link from OutrasInformacoes or from the provider's link template.
  void LerCampoLink();
  std::string LerLinkURL();

protected:
  // The NFS-e INI form; the base reads nothing and returns false.
  virtual bool LerIniNfse(class TMemIniFile& AINIRec);
  // The RPS INI form, supplied by the RPS INI reading; the base reads nothing and
  // returns false.
  virtual bool LerIniRps(class TMemIniFile& AINIRec);

private:
  IVexaNFSeXProviderPtr FProvider;
  std::string FpQuebradeLinha;
  std::shared_ptr<const TTabServicos> FTabServicos;
  bool FTabLida = false;
};

}  // namespace vexa
