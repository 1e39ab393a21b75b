/*
 * Describes the ISSJoinville service as a family table, built on the first call of Familia() and
 * shared afterwards, and registers the provider. The table drives the building of requests and the
 * cleaning of answers, while the lot query's answer is read here: its messages first, then the
 * list of NFS-e, each matched by RPS number to an invoice of the component. Response.Situacao is
 * rewritten as that reading advances, so its final value tells how far it got.
 */
#include "ISSJoinville.Provider.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

using abrasf::Componente;
using abrasf::LerResposta;

TFamiliaABRASF MontarFamiliaISSJoinville() {
  struct Linha {
    TMetodo Metodo;
    const char* Envio;
    const char* Resposta;
  };
  static const Linha Linhas[] = {
      {tmRecepcionar, "EnviarLoteRpsEnvio", "EnviarLoteRpsResposta"},
      {tmConsultarLote, "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio", "ConsultarNfseRpsResposta"},
      {tmCancelarNFSe, "CancelarNfseEnvio", "CancelarNfseResposta"},
  };
  TFamiliaABRASF f;
  // The message itself is the body.
  for (const Linha& l : Linhas) f.Operacoes.push_back({l.Metodo, {}, l.Envio, {l.Resposta}});
  f.Corpo = {ftXml, "", "", crNenhuma};
  const TTextoFamilia servico = TTextoFamilia::HostDoEndereco("https://", "/");
  f.AcaoBase = servico;
  f.Namespaces = {{"", servico}};
  f.Limpeza = {{lpCorpoSoap}, {lpRemoverPrefixosDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.NameSpace = TTextoFamilia::HostDoEndereco("http://", "");
  c.Schema = "nfse_v2-04.xsd";
  c.ModoEnvio = meLoteAssincrono;
  c.QuebradeLinha = "\\n";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};
  c.ServicosRetirados = ServicosForaDoLoteAssincrono();
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSJoinville204> RegISSJoinville(proISSJoinville);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderISSJoinville204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaISSJoinville();
  return f;
}

void TVexaNFSeProviderISSJoinville204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigGeral().ConsultaNFSe = false;
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

std::string TVexaNFSeProviderISSJoinville204::GetSchemaPath() {
  // Whatever is not homologation falls into "Producao/".
  return TVexaNFSeProviderFamilia::GetSchemaPath() +
         (AmbienteComponente() == taHomologacao ? "Homologacao/" : "Producao/");
}

void TVexaNFSeProviderISSJoinville204::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  // Provisional: it stands only if the callback does not reach the root's own Situacao, which
  // replaces it.
  if (!Response.ArquivoRetorno.empty()) Response.Situacao = "3";
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    // The lot messages and those of a rejected query (ListaMensagemRetorno).
    ProcessarMensagemErros(Root, Response);
    // Read before the list is looked for, so an answer without ListaNfse still reports the lot's
    // own situation next to the error.
    Response.Situacao = LerStr(Root, "Situacao");
    TVexaXmlNode* ListaNfse = Filho(Root, "ListaNfse");
    if (ListaNfse == nullptr) {
      AdicionarErro(Response, Cod202, Desc202);
      return;
    }
    // Messages inside the list do not stop the reading; NFS-e that came with them are still
    // loaded.
    ProcessarMensagemErros(ListaNfse, Response);
    const TVexaXmlNodeArray Comps = Filhos(ListaNfse, "CompNfse");
    if (Comps.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Each NFS-e into the invoice sent from its RPS, one NFS-e each.
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* Comp : Comps) {
      TVexaXmlNode* InfNfse = Filho(NfseDoCompNfse(Comp), "InfNfse");
      // Ends the loop at the first malformed entry. Those before it are already loaded and saved,
      // and Situacao is already "4" if there was at least one.
      if (InfNfse == nullptr) throw EVexaNFSeException("CompNfse sem Nfse/InfNfse na resposta.");
      SalvarXmlNfse(CarregarXmlNfse(enviadas.PorRps(LerStr(InfNfse, "NumeroRps")), *Comp));
      Response.Situacao = "4";
    }
  });
}

}  // namespace vexa
