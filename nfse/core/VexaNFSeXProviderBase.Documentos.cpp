// Part of the unit VexaNFSeXProviderBase: documents through the family's writer and
// reader.

#include <algorithm>
#include <typeinfo>

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {
// Puts CRLF between entries and none at the end: "a" and "b" give "a\r\nb", and an empty list
// gives "".
std::string Linhas(const std::vector<std::string>& ALinhas) {
  std::string r;
  for (const std::string& l : ALinhas) r += (r.empty() ? "" : "\r\n") + l;
  return r;
}
}  // namespace

// The base is built before the member, so Linhas reads AErros while it is still whole; only then
// is the list moved into Erros.
EVexaNFSeCamposRecusados::EVexaNFSeCamposRecusados(std::vector<std::string> AErros)
    : EVexaDFeException(Linhas(AErros)), Erros(std::move(AErros)) {}

// A family has to override this for GerarXml and GerarIni to work. The message names the class of
// the actual object, through typeid, not this base.
std::unique_ptr<TNFSeWClass> TVexaNFSeXProvider::CriarGeradorXml(TNFSe&) {
  throw EVexaNFSeException(NomeClasse(typeid(*this)) + ".CriarGeradorXml, não implementado");
}

std::unique_ptr<TNFSeRClass> TVexaNFSeXProvider::CriarLeitorXml(TNFSe&) {
  throw EVexaNFSeException(NomeClasse(typeid(*this)) + ".CriarLeitorXml, não implementado");
}

std::string TVexaNFSeXProvider::RotuloDocumento(const TNFSe& aNFSe) {
  return "RPS " + Trim(aNFSe.IdentificacaoRps.Numero);
}

// Creates the family's writer, hands it the invoice and the configuration, runs it and collects
// text, alerts and errors. FMontando decides what errors do: when it is set they refuse the
// document by exception, otherwise they are returned among the alerts.
bool TVexaNFSeXProvider::GerarXml(TNFSe& aNFSe, std::string& aXml, std::string& aAlerts) {
  std::unique_ptr<TNFSeWClass> w = CriarGeradorXml(aNFSe);
  w->NFSe = &aNFSe;
  TConfiguracoesNFSe& c = ConfiguracoesNFSeObrigatoria();
  const auto& g = c.Geral();
  w->Ambiente = AmbienteComponente();
  w->CodMunEmit = g.CodigoMunicipio();
  w->CNPJPrefeitura = g.CNPJPrefeitura;
  w->Usuario = g.Emitente().WSUser;
  w->Senha = g.Emitente().WSSenha;
  w->ChaveAcesso = g.Emitente().WSChaveAcesso;
  w->ChaveAutoriz = g.Emitente().WSChaveAutoriz;
  w->FraseSecreta = g.Emitente().WSFraseSecr;
  w->Provedor = g.Provedor;
  w->VersaoNFSe = g.Versao;
  w->IniParams = g.PIniParams().get();
  w->FormatoDiscriminacao = g.FormatoDiscriminacao;
  TimeZoneConf().Assign(c.WebServices().TimeZoneConf());

  auto& o = w->Opcoes();
  o.FormatoAlerta = g.FormatoAlerta();
  o.RetirarAcentos = g.RetirarAcentos;
  o.RetirarEspacos = g.RetirarEspacos;
  o.IdentarXML = g.IdentarXML;
  // The writer writes a line break as the family's break text (its Configuracao); the
  // component's marker of a line break too.
  w->MarcaQuebraDeLinha = c.WebServices().QuebradeLinha;

  // The result is held until the end: a false skips neither the alerts, the text nor the refusal
  // below.
  const bool r = w->GerarXml();
  // The writer dies with this call, so the names are gathered in the provider, without duplicates
  // when several documents bring the same one.
  for (const std::string& e : w->ElementosCredenciais)
    if (std::find(FElementosCredenciais.begin(), FElementosCredenciais.end(), e) == FElementosCredenciais.end())
      FElementosCredenciais.push_back(e);
  w->CompletarAlertas();
  // Text lines, when the writer produced some, take the place of the XML document.
  aXml = w->ConteudoTxtLinhas.empty() ? w->Document().GetXml() : w->ConteudoTxt();
  std::vector<std::string> linhas = w->ListaDeAlertas;
  if (FMontando) {
    // Stored before the throw, so the alerts of a refused document are kept.
    FAlertasEscrita.insert(FAlertasEscrita.end(), linhas.begin(), linhas.end());
    if (!w->ListaDeErros.empty()) {
      // Named by the document: a lot may carry several.
      const std::string rps = RotuloDocumento(aNFSe) + ": ";
      std::vector<std::string> erros;
      for (const std::string& e : w->ListaDeErros) erros.push_back(rps + e);
      throw EVexaNFSeCamposRecusados(std::move(erros));
    }
  } else {
    linhas.insert(linhas.end(), w->ListaDeErros.begin(), w->ListaDeErros.end());
  }
  aAlerts = VexaStr(Linhas(linhas));
  return r;
}

namespace {
// Whether the document read had a taker at all: any identification, address or contact.
bool TomadorInformado(const TDadosTomador& t) {
  // The name is not among the fields tested, because Ler asks only when it is empty.
  const TIdentificacao& i = t.IdentificacaoTomador;
  const TEndereco& e = t.Endereco;
  for (const std::string* s : {&i.CpfCnpj, &i.InscricaoMunicipal, &i.InscricaoEstadual, &i.Nif, &e.Endereco, &e.Numero,
                               &e.Bairro, &e.CodigoMunicipio, &e.UF, &e.CEP, &t.Contato.Telefone, &t.Contato.Email})
    if (!s->empty()) return true;
  return e.CodigoPais != 0;
}

// NFSe and IniParams are bare pointers, so their targets must outlive the reader. Arquivo carries
// content, not a path; a path goes into ArquivoIni, as in LerIniArquivo.
void PrepararLeitor(TNFSeRClass& r, TNFSe& aNFSe, TVexaTipoAmbiente Ambiente, const TConfiguracoesNFSe& c,
                    const std::string& Arquivo) {
  r.NFSe = &aNFSe;
  r.Arquivo = Arquivo;
  r.Ambiente = Ambiente;
  r.Provedor = c.Geral().Provedor;
  r.IniParams = c.Geral().PIniParams().get();
}
}  // namespace

bool TVexaNFSeXProvider::LerXML(const std::string& aXML, TNFSe& aNFSe, TtpXML& ATipo, std::string& aXmlTratado) {
  return Ler(aXML, nullptr, aNFSe, ATipo, aXmlTratado);
}

bool TVexaNFSeXProvider::LerXMLDoNo(const std::string& aXML, const TVexaXmlNode& ANo, TNFSe& aNFSe, TtpXML& ATipo,
                                    std::string& aXmlTratado) {
  // An element with pruned parts is not read in place: the reading goes through text, either aXML
  // or, when that is empty, what DocumentoRecebido gives for the element.
  if (ANo.TemPodado()) return Ler(aXML.empty() ? DocumentoRecebido(ANo) : aXML, nullptr, aNFSe, ATipo, aXmlTratado);
  return Ler(aXML, &ANo, aNFSe, ATipo, aXmlTratado);
}

bool TVexaNFSeXProvider::Ler(const std::string& aXML, const TVexaXmlNode* ANo, TNFSe& aNFSe, TtpXML& ATipo,
                             std::string& aXmlTratado) {
  // Cleared first, so that a failure to create the reader does not leave an earlier document's
  // alerts behind.
  FAlertasLeitura.clear();
  std::unique_ptr<TNFSeRClass> r = CriarLeitorXml(aNFSe);
  PrepararLeitor(*r, aNFSe, AmbienteComponente(), ConfiguracoesNFSeObrigatoria(), aXML);
  // Documents of one answer share FMomentoResposta. Otherwise the component's clock is used, and
  // with an owner of another type the reader's clock is left as it was.
  if (FLendoResposta)
    r->Relogio = &FMomentoResposta;
  else if (const auto* c = dynamic_cast<const TVexaNFSeX*>(FAOwner))
    r->Relogio = c->Relogio;
  const bool ok = ANo ? r->LerXmlDoNo(*ANo) : r->LerXml();
  // Runs before ListaDeAlertas is moved out, so whatever it does to that list still reaches
  // FAlertasLeitura.
  r->ConcluirAlertasDeValores(&FLidosComoZero);
  FAlertasLeitura = std::move(r->ListaDeAlertas);
  ATipo = r->tpXML;
  aXmlTratado = std::move(r->Arquivo);  // the reader is let go here
  // A taker without name gets one; a document without taker keeps having none.
  if (aNFSe.Tomador.RazaoSocial.empty() && TomadorInformado(aNFSe.Tomador))
    aNFSe.Tomador.RazaoSocial = "Tomador Não Identificado";
  return ok;
}

TDateTime TVexaNFSeXProvider::TMomentoDaResposta::Now() {
  // Zero means not yet taken: the first call fixes the time and later ones repeat it until Momento
  // is 0 again.
  if (Momento == 0) Momento = Relogio ? Relogio->Now() : vexa::Now();
  return Momento;
}

std::vector<const TVexaXmlNode*> TVexaNFSeXProvider::NotasDoDocumento(const TVexaXmlNode& ARaiz) {
  // The empty invoice only satisfies CriarLeitorXml. This reader does not go through
  // PrepararLeitor, so a family's NotasDoDocumento cannot count on the settings given there.
  TNFSe nenhuma;
  return CriarLeitorXml(nenhuma)->NotasDoDocumento(ARaiz);
}

std::vector<std::string> TVexaNFSeXProvider::NotasDoTexto(const std::string& ATexto) {
  TNFSe nenhuma;
  return CriarLeitorXml(nenhuma)->NotasDoTexto(ATexto);
}

std::string TVexaNFSeXProvider::GerarIni(TNFSe& aNFSe) {
  std::unique_ptr<TNFSeWClass> w = CriarGeradorXml(aNFSe);
  // Only the invoice is handed over here, none of the settings GerarXml copies.
  w->NFSe = &aNFSe;
  return w->GerarIni();
}

bool TVexaNFSeXProvider::LerIni(const std::string& aINI, TNFSe& aNFSe) {
  FAlertasLeitura.clear();
  std::unique_ptr<TNFSeRClass> r = CriarLeitorXml(aNFSe);
  PrepararLeitor(*r, aNFSe, AmbienteComponente(), ConfiguracoesNFSeObrigatoria(), aINI);
  const bool ok = r->LerIni();
  FAlertasLeitura = std::move(r->ListaDeAlertas);
  return ok;
}

bool TVexaNFSeXProvider::LerIniArquivo(const std::string& aArquivo, TNFSe& aNFSe) {
  // An empty name would make the reader take its (empty) text instead of a file.
  if (aArquivo.empty()) throw Exception(VexaStr("Arquivo:  não encontrado."));
  FAlertasLeitura.clear();
  std::unique_ptr<TNFSeRClass> r = CriarLeitorXml(aNFSe);
  PrepararLeitor(*r, aNFSe, AmbienteComponente(), ConfiguracoesNFSeObrigatoria(), "");
  // The content was passed as "", so the reader works from the file named here.
  r->ArquivoIni = aArquivo;
  const bool ok = r->LerIni();
  FAlertasLeitura = std::move(r->ListaDeAlertas);
  return ok;
}

}  // namespace vexa
