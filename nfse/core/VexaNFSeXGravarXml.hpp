// Base of every provider family's RPS writer. A provider makes one writer per
// generation, sets NFSe and the context fields, runs GerarXml and drops the writer.
// The base gives the families what every layout needs: defaults driven by the
// provider's Params, the writer options, the merging of several service items into
// one description (plain, tabulated or JSON), the formats of service-list codes and
// rates, the RPS and declaration identifiers and the CNPJ/CPF elements.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaXmlWriter.hpp"

namespace vexa {

class TNFSe;
class TCatalogoNFSe;

// The options of the RPS writers: the XML writer's plus the layout switches below,
// which only the family writers read.
class TXmlWriterOptions : public TVexaXmlWriterOptions {
public:
  bool AjustarTagNro = true;
  bool NormatizarMunicipios = false;
  TVexaTagAssinatura GerarTagAssinatura = taSempre;
  std::string PathArquivoMunicipios;
  bool ValidarInscricoes = false;
  bool ValidarListaServicos = false;
};

// The municipality's name in the catalogue (section = the code in decimal, key
// "Nome"), its UF (key "UF") in xUF; '' for what is missing or without a catalogue.
std::string ObterNomeMunicipioCatalogo(const TCatalogoNFSe* ACatalogo, int ACodigoMunicipio, std::string& xUF);

class TNFSeWClass : public TVexaXmlWriter {
public:
  // Keeps the provider and applies the base Configuracao. A family's own
  // Configuracao runs after construction: build family writers with Criar<T>.
  explicit TNFSeWClass(IVexaNFSeXProviderPtr AOwner);
  ~TNFSeWClass() override;

  // Constructs a family writer for AOwner and runs its Configuracao.
  template <class T>
  static std::unique_ptr<T> Criar(IVexaNFSeXProviderPtr AOwner) {
    auto w = std::make_unique<T>(std::move(AOwner));
    w->Configuracao();
    return w;
  }

  // ---- Context filled by the provider
  TNFSe* NFSe = nullptr;  // not owned
  TVersaoNFSe VersaoNFSe = ve100;
  TVexaTipoAmbiente Ambiente = taProducao;
  int CodMunEmit = 0;
  std::string Usuario;
  std::string Senha;
  std::string ChaveAcesso;
  std::string ChaveAutoriz;
  std::string FraseSecreta;
  std::string CNPJPrefeitura;
  TnfseProvedor Provedor = proNenhum;
  TVexaTipoCampo FormatoEmissao = tcDatHor;
  TVexaTipoCampo FormatoCompetencia = tcDatHor;
  TFormatoItemListaServico FormatoItemListaServico = filsComFormatacao;
  TFormatoDiscriminacao FormatoDiscriminacao = fdNenhum;
  TVexaTipoCampo FormatoAliq = tcDe4;
  bool DivAliq100 = false;
  int NrMinExigISS = 1;
  int NrMaxExigISS = 1;
  int NrOcorrItemListaServico = 1;
  bool GerarIDRps = false;
  bool GerarNSRps = true;
  const TCatalogoNFSe* IniParams = nullptr;  // the municipality catalogue, not owned
  int NrOcorrtpOper = 0;
  int NrOcorrindDest = 1;
  bool GerarDest = true;
  bool GerargReeRepRes = true;
  // Lines of layouts that are not XML.
  std::vector<std::string> ConteudoTxtLinhas;

  const IVexaNFSeXProviderPtr& FPAOwner() const { return FProvider; }
  // The writer's options. Families that override CreateOptions must give a
  // TXmlWriterOptions (or a descendant).
  TXmlWriterOptions& Opcoes();

  std::unique_ptr<TVexaXmlWriterOptions> CreateOptions() override;
  // Raises EVexaNFSeException "<class>.GerarXml, não implementado" unless overridden.
  bool GerarXml() override;
  // Base defaults driven by the provider's Params; families call it first.
  virtual void Configuracao();
  // NFSe->InfID.ID := "Rps_" / "Dec_" + the digits of the RPS number + the series.
  virtual void DefinirIDRps();
  virtual void DefinirIDDeclaracao();
  // "Cnpj" with the digits of CNPJ (exactly 14, required).
  virtual std::unique_ptr<TVexaXmlNode> GerarCNPJ(std::string_view CNPJ);
  // "CpfCnpj" holding "Cnpj" (more than 11 digits) or "Cpf".
  virtual std::unique_ptr<TVexaXmlNode> GerarCPFCNPJ(std::string_view CPFCNPJ);

  // The lines of ConteudoTxtLinhas joined with CR LF.
  std::string ConteudoTxt() const;

  // Merges every service item into the single-service fields of NFSe->Servico
  // (codes and rates of the last item, sums of the values, one description).
  void ConsolidarVariosItensServicosEmUmSo();
  // One item in the tabulated form "[[Descricao=...]...[DescontoIncondicionado=...]]".
  std::string GerarTabulado(std::string_view xDescricao, std::string_view xCodigoItem, double aQuantidade,
                            double aValorUnitario, double aValorServico, double aBaseCalculo, double aAliquota,
                            double aDescontoIncondicionado);
  // One item as a JSON object, built with the JSON library (texts are escaped).
  std::string GerarJson(std::string_view xDescricao, std::string_view xCodigoItem, double aQuantidade,
                        double aValorUnitario, double aValorServico, double aBaseCalculo, double aAliquota);

  // A service-list code in one of the five formats (see the source for the table).
  static std::string FormatarItemServico(std::string_view Codigo, TFormatoItemListaServico Formato);
  // "99.99" from the code's digits (codes longer than 5 characters unchanged).
  static std::string NormatizarItemServico(std::string_view Codigo);
  // A fraction below 1 becomes a percentage; then divided by 100 when DivPor100.
  static double NormatizarAliquota(double Aliquota, bool DivPor100 = false);

  // The municipality's name from the catalogue (section = the code), its UF in xUF.
  std::string ObterNomeMunicipioUF(int ACodigoMunicipio, std::string& xUF) const;
  // The digits of NFSe->InfID.ID + ".xml".
  std::string ObterNomeArquivo() override;

protected:
  // The provider's line-break text.
  std::string QuebraDeLinhaProvedor() const;

private:
  IVexaNFSeXProviderPtr FProvider;
};

}  // namespace vexa
